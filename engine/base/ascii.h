// Plain ASCII character classes, independent of any locale (a byte of 0x80
// or above belongs to no class), and the length of a short text.
#pragma once

#include <cstdint>

constexpr bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool ascii_space(char c) {
  return c == ' ' || (unsigned char)(c - '\t') <= '\r' - '\t';
}
constexpr bool ascii_printable(char c) {
  unsigned char u = (unsigned char)c;
  return u >= 0x20 && u <= 0x7F;
}
// The length of a text, counted here: values and codes are a few characters
// long, too short for a call of strlen to pay.
constexpr uint32_t text_length(const char *text) {
  uint32_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}
