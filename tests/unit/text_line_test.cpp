// Lines put together by hand (base/text_line.h) are what printf writes for
// the same pieces; a line never grows past its buffer.
#include "base/text_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(TextLine, WritesWhatPrintfWrites) {
  // Width and digits are minimums that cut nothing off: "ABCDEFGHIJ" keeps its ten characters at
  // width 8, and 1000 its four digits at 3.
  const struct {
    const char *text;
    size_t width;
    uint64_t number;
    uint32_t digits;
  } cases[] = {
      {"", 0, 0, 1},
      {"", 16, 0, 8},
      {"ABC", 8, 7, 3},
      {"ABCDEFGH", 8, 999, 3},
      {"ABCDEFGHIJ", 8, 1000, 3},
      {"a b\tc", 40, 12345678, 8},
      {"\x80\xff", 2, 123456789012ull, 8},
      {"x", 500, UINT64_MAX, 4},
  };
  for (const auto &c : cases) {
    char expected[1024];
    // An empty text gives '-' as the last character, because its first is the NUL, which would end
    // the expected string early.
    snprintf(expected, sizeof expected, "%-*s|%s|%0*llu|%c", (int)c.width, c.text, c.text,
             (int)c.digits, (unsigned long long)c.number, c.text[0] ? c.text[0] : '-');
    char buffer[1024];
    TextLine line = text_line(buffer, sizeof buffer);
    put_padded(line, c.text, c.width);
    put_char(line, '|');
    put_text(line, c.text);
    put_char(line, '|');
    put_number(line, c.number, c.digits);
    put_char(line, '|');
    put_char(line, c.text[0] ? c.text[0] : '-');
    EXPECT_EQ(std::string(line.text, line.length), expected) << c.text << " " << c.number;
    // Holds only if a NUL directly follows the last character and none stands earlier.
    EXPECT_EQ(line.length, strlen(buffer));
  }
}

TEST(TextLine, StopsAtTheEndOfItsBuffer) {
  // Room for eight characters and the NUL.
  char buffer[9];
  TextLine line = text_line(buffer, sizeof buffer);
  put_text(line, "12345");
  // Five characters are in, so three of these six fit: "ab" and one blank of the padding.
  put_padded(line, "ab", 6);
  EXPECT_EQ(std::string(buffer), "12345ab ");
  // The line is full: neither call may change the text or its length.
  put_number(line, 42, 3);
  put_char(line, 'x');
  EXPECT_EQ(line.length, 8u);
  EXPECT_EQ(std::string(buffer), "12345ab ");
}

}  // namespace
