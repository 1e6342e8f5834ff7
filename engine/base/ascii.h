// The byte helpers: plain ASCII character classes, independent of any
// locale (a byte of 0x80 or above belongs to no class), the length of a
// short text, and eight characters read as one word.
#pragma once

#include <cstdint>
#include <cstring>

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

// Eight characters from at as one word, the first in the lowest byte.
inline uint64_t load_word(const char *at) {
  uint64_t word;
  memcpy(&word, at, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The first eight characters of a value of the given length (fewer: the
// rest zero), the first in the lowest byte. The value must lie in a buffer
// that holds eight bytes from its start (every field value does: the padded
// line buffer or a value buffer of at least eight bytes); the bytes past the
// value's end are not its own and are dropped.
inline uint64_t value_word(const char *value, uint32_t length) {
  const uint64_t word = load_word(value);
  return length >= 8 ? word : word & ((1ull << (8 * length)) - 1);
}
