// UTF-8 as the page and the JSON summary write it.
#include "summary.h"

// The length of the UTF-8 sequence at text (at most left bytes), 0 when it
// is not one: a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate or a code point beyond U+10FFFF.
size_t utf8_length(const unsigned char *text, size_t left) {
  const unsigned char c = text[0];
  size_t n;
  unsigned long least;
  unsigned long code;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, least = 0x80, code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, least = 0x800, code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, least = 0x10000, code = c & 0x07;
  } else {
    return 0;
  }
  if (n > left) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (text[i] & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}
