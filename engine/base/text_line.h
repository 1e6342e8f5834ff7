// A line of text put together in a buffer of the caller's, piece by piece,
// as printf would write it with %s, %-Ns, %c and %0Nu, but without parsing
// a format: the failure lines and the structure-error messages are written
// once per failing field or line, where printf's parsing and padding took
// most of the run's time. Every piece is bounded by the buffer: what does
// not fit is left out (the callers' buffers hold their longest line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct TextLine {
  char *text;
  size_t size;    // of the buffer, the NUL included
  size_t length;  // characters put so far, always below size
};

inline TextLine text_line(char *buffer, size_t size) {
  buffer[0] = '\0';
  return TextLine{buffer, size, 0};
}

// n characters of from (none of them NUL).
inline void put_chars(TextLine &line, const char *from, size_t n) {
  const size_t room = line.size - 1 - line.length;
  if (n > room) n = room;
  memcpy(line.text + line.length, from, n);
  line.length += n;
  line.text[line.length] = '\0';
}

inline void put_char(TextLine &line, char c) {
  put_chars(line, &c, 1);
}

// %s
inline void put_text(TextLine &line, const char *text) {
  put_chars(line, text, strlen(text));
}

// %-Ns: the text, then spaces up to width characters.
inline void put_padded(TextLine &line, const char *text, size_t width) {
  const size_t n = strlen(text);
  put_chars(line, text, n);
  for (size_t k = n; k < width && line.length + 1 < line.size; ++k) line.text[line.length++] = ' ';
  line.text[line.length] = '\0';
}

// %0Nlu and %0Nu: the decimal digits of value, with zeros before them up to
// digits characters.
inline void put_number(TextLine &line, uint64_t value, uint32_t digits) {
  char reversed[24];
  uint32_t n = 0;
  do {
    reversed[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < digits && n < sizeof reversed) reversed[n++] = '0';
  char forward[24];
  for (uint32_t k = 0; k < n; ++k) forward[k] = reversed[n - 1 - k];
  put_chars(line, forward, n);
}
