// Dates: the nine accepted forms, the calendar, day numbers and differences.
#include <gtest/gtest.h>

#include <string>

#include "contract_rules.h"
#include "engine_fixture.h"

namespace {

using contract::STARTCON;

// A contract line whose STARTCON holds the value.
void load_date(const std::string &value) {
  engine_reset(&contract_definition);
  std::string line;
  for (uint32_t i = 0; i < 32; ++i) line += (i ? "," : "") + (i == STARTCON ? value : "");
  ASSERT_EQ(engine_load_line(line.c_str()), 32) << line;
}

// Texts that share their first eight characters ("DD/MM/YY") differ only
// in the last two: the results kept for one text (for the field) must
// never answer for another.
TEST(Dates, TextsAlikeInTheirFirstEightCharactersKeepTheirOwnResults) {
  char text[16];
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 28; ++day)
      for (int year = 1900; year <= 1999; ++year) {
        snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
        load_date(text);
        field_values_hold();
        ASSERT_STREQ(format_date(STARTCON), text);
        field_values_release();
      }
}

struct DateCase {
  const char *value;
  const char *formatted;  // "" when the value is no date
};

TEST(Dates, ParseAndFormat) {
  const DateCase cases[] = {
      {"20070731", "31/07/2007"},
      {"31/07/2007", "31/07/2007"},
      {"31-07-2007", "31/07/2007"},
      {"1/7/2007", "01/07/2007"},
      {"01/7/2007", "01/07/2007"},
      {"1/07/2007", "01/07/2007"},
      {"1-07-2007", "01/07/2007"},
      {"1-7-2007", "01/07/2007"},
      {"01-7-2007", "01/07/2007"},
      {"20000229", "29/02/2000"},
      {"29/02/2004", "29/02/2004"},
      {"99999999", "99/99/9999"},
      {"99/99/9999", "99/99/9999"},
      {"99-99-9999", "99/99/9999"},
      {"99991231", "31/12/9999"},
      {"19000101", "01/01/1900"},
      // refused
      {"31/07-2007", ""},
      {"2007-07-31", ""},
      {"20070230", ""},
      {"19000229", ""},
      {"18991231", ""},
      {"00000000", ""},
      {"99991299", ""},
      {"31/99/9999", ""},
      {"99/12/9999", ""},
      {"31/07/2007 ", ""},
      {"31/7/07", ""},
      {"12052007", ""},
      {"20071301", ""},
      {"20070700", ""},
      {"20070431", ""},
      {"00/07/2007", ""},
      {"99999998", ""},
      {"", ""},
      {"2007073", ""},
      {"31.07.2007", ""},
  };
  for (const DateCase &c : cases) {
    load_date(c.value);
    EXPECT_EQ(parse_date(STARTCON, nullptr), c.formatted[0] != '\0') << "'" << c.value << "'";
    EXPECT_STREQ(format_date(STARTCON), c.formatted) << "'" << c.value << "'";
  }
}

TEST(Dates, ParseStoresPartsOnlyOnSuccess) {
  load_date("20070731");
  DateParts parts{1, 2, 3};
  ASSERT_TRUE(parse_date(STARTCON, &parts));
  EXPECT_EQ(parts.year, 2007);
  EXPECT_EQ(parts.month, 7);
  EXPECT_EQ(parts.day, 31);
  load_date("not a date");
  parts = DateParts{1, 2, 3};
  EXPECT_FALSE(parse_date(STARTCON, &parts));
  EXPECT_EQ(parts.year, 1);  // no pattern matched: untouched
  load_date("20070230");
  EXPECT_FALSE(parse_date(STARTCON, &parts));
  EXPECT_EQ(parts.year, 0);  // a pattern matched: cleared, then refused
}

TEST(Dates, LeapYears) {
  const struct {
    uint32_t year;
    bool leap;
  } cases[] = {{2000, true},  {2004, true},  {1900, false},
               {2100, false}, {2007, false}, {1600, true}};
  for (const auto &c : cases) EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;
}

TEST(Dates, DayNumberAgreesWithCalendarArithmetic) {
  EXPECT_EQ(day_number(1, 1, 1900), 0);
  EXPECT_EQ(day_number(1, 1, 1901), 365);
  EXPECT_EQ(day_number(0, 0, 0), -1);
  // Stepping one day at a time through the calendar adds exactly one.
  int32_t previous = day_number(31, 12, 1899 + 1) - 365;  // 31/12/1899 = -1
  for (int32_t year = 1900; year <= 2400; ++year)
    for (int32_t month = 1; month <= 12; ++month) {
      int32_t days = month == 2 ? (is_leap_year(year) ? 29 : 28)
                     : (month == 4 || month == 6 || month == 9 || month == 11) ? 30
                                                                               : 31;
      for (int32_t day = 1; day <= days; ++day) {
        int32_t n = day_number(day, month, year);
        ASSERT_EQ(n, previous + 1) << day << "/" << month << "/" << year;
        previous = n;
      }
    }
  EXPECT_EQ(day_number(31, 12, 9999), 2958463);  // 1900-01-01 .. 9999-12-31
}

struct DifferenceCase {
  const char *first, *second;
  int32_t difference;
};

TEST(Dates, Difference) {
  const DifferenceCase cases[] = {
      {"01/08/2007", "31/07/2007", 1},  {"31/07/2007", "01/08/2007", -1},
      {"31/07/2007", "31/07/2007", 0},  {"01/01/1901", "31/12/1900", 1},
      {"01/03/2100", "28/02/2100", 1},  {"01/03/2000", "28/02/2000", 2},
      {"", "01/01/1900", -1},           {"01/01/2008", "01/01/2007", 365},
      {"99/99/9999", "31/12/9999", 99}, {"31/12/9999", "99/99/9999", -99},
  };
  for (const DifferenceCase &c : cases)
    EXPECT_EQ(date_difference(c.first, c.second), c.difference)
        << "'" << c.first << "' - '" << c.second << "'";
  EXPECT_LT(date_difference("", "31/12/9999"), 0);
  EXPECT_LT(date_difference("", "01/01/1900"), 0);
  // Overlong years are read without overflowing.
  EXPECT_GT(date_difference("01/01/99999999999999", "31/12/9999"), 0);
}

// The eight-digit form is read a word at a time, the separated forms a
// character at a time: over the years where the calendar's rules change, every
// month and day number (valid or not), YYYYMMDD gives what DD/MM/YYYY gives,
// and eight characters with one that is no digit, at any place, are no date.
TEST(Dates, EightDigitsAgreeWithTheSeparatedForm) {
  const int years[] = {1800, 1899, 1900, 1901, 1903, 1904, 1999, 2000,
                       2001, 2004, 2023, 2100, 2400, 2401, 9998, 9999};
  char ymd[40], separated[40];  // room for any three ints: no write is cut
  DateParts parts{}, separated_parts{};
  for (int year : years)
    for (int month = 0; month <= 99; month += month == 13 ? 86 : 1)
      for (int day = 0; day <= 99; day += day == 32 ? 67 : 1) {
        snprintf(ymd, sizeof ymd, "%04d%02d%02d", year, month, day);
        snprintf(separated, sizeof separated, "%02d/%02d/%04d", day, month, year);
        load_date(separated);
        const bool valid = parse_date(STARTCON, &separated_parts);
        const std::string text = format_date(STARTCON);
        const int32_t compared = field_date_compare(STARTCON, "01/01/2000");
        load_date(ymd);
        ASSERT_EQ(parse_date(STARTCON, &parts), valid) << ymd;
        ASSERT_EQ(parts.year, separated_parts.year) << ymd;
        ASSERT_EQ(parts.month, separated_parts.month) << ymd;
        ASSERT_EQ(parts.day, separated_parts.day) << ymd;
        ASSERT_EQ(format_date(STARTCON), text) << ymd;
        ASSERT_EQ(field_is_ymd_date(STARTCON), valid) << ymd;
        ASSERT_EQ(field_date_compare(STARTCON, "01/01/2000"), compared) << ymd;
      }
  for (int place = 0; place < 8; ++place)
    for (char stray : {'/', ':', ' ', 'a', '\x80', '\xB9', '\xF0'}) {
      snprintf(ymd, sizeof ymd, "20000101");
      ymd[place] = stray;
      load_date(ymd);
      EXPECT_FALSE(parse_date(STARTCON, nullptr)) << place << " " << (int)stray;
      EXPECT_STREQ(format_date(STARTCON), "") << place << " " << (int)stray;
    }
}

static_assert(usual_date_text_day("01/01/1900") == 0, "day 0");
static_assert(usual_date_text_day("1/01/1900") == NO_DAY, "not the usual form");

// A field's date against a date text gives what date_difference gives for
// the field's date text, for texts in the usual form (worked out where they
// are written) and in any other.
TEST(Dates, FieldComparisonsAgreeWithDateDifference) {
  const char *values[] = {"20070731", "31/12/9999", "99991231", "20070229",
                          "X",        "",           "9/9/1999", "99/99/9999"};
  const std::string texts[] = {"31/07/2007",  "01/08/2007",  "99/99/9999", "",          "1/8/2007",
                               "31/07/20071", "31/07/2007x", "ab/cd/efgh", "00/00/0000"};
  for (const char *value : values) {
    load_date(value);
    for (bool held : {false, true}) {
      if (held) field_values_hold();
      const std::string date = format_date(STARTCON);
      for (const std::string &text : texts)
        EXPECT_EQ(field_date_compare(STARTCON, text.c_str()),
                  date_difference(date.c_str(), text.c_str()))
            << "'" << value << "' against '" << text << "'";
      EXPECT_EQ(field_date_compare(STARTCON, "01/08/2007"),
                date_difference(date.c_str(), "01/08/2007"));
      if (held) field_values_release();
    }
  }
}

}  // namespace
