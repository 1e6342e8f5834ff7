// Decimal numbers in texts: the record fields' reader keeps what a 64-bit
// atol gives, and the command line's reader gives the same on every
// platform, whatever the size of its long.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "engine.h"

namespace {

const char *const number_texts[] = {
    "0",
    "42",
    "007",
    "+7",
    "-7",
    "-0",
    " \t\n\v\f\r12",
    "  -5x",
    "12 34",
    "- 5",
    "+-1",
    "--1",
    "",
    "x1",
    " ",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967295",
    "4294967297",
    "4294998245",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "99999999999999999999999999",
    "-99999999999999999999999999",
    "000000000000000000000000000000042",
};

TEST(DecimalNumber, ReadsAsA64BitStrtol) {
  static_assert(sizeof(long long) == 8, "the reference reader is 64 bits wide");
  for (const char *text : number_texts)
    EXPECT_EQ(decimal_number(text), strtoll(text, nullptr, 10)) << '"' << text << '"';
}

TEST(CommandLineNumber, WithinTheIntRangeAsItStandsAndBeyondItAtTheNearestEnd) {
  const struct {
    const char *text;
    int32_t expected;
  } cases[] = {
      {"0", 0},
      {"1000", 1000},
      {"+30949", 30949},
      {"-1", -1},
      {" \t 12x", 12},
      {"- 5", 0},
      {"", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"4294967296", INT32_MAX},
      {"4294967297", INT32_MAX},
      {"99999999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-4294967295", INT32_MIN},
  };
  for (const auto &c : cases) EXPECT_EQ(command_line_number(c.text), c.expected) << c.text;
}

}  // namespace
