// Plain ASCII character classes of the value checks, independent of any
// locale: a byte of 0x80 or above belongs to no class.
#pragma once

constexpr bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool ascii_printable(char c) {
  unsigned char u = (unsigned char)c;
  return u >= 0x20 && u <= 0x7F;
}
