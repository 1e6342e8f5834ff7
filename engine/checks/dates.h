// Dates: the calendar, the nine date forms of a field's value, day numbers
// and differences (engine/checks/dates.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input/fields.h"

// The calendar, here so that the day of a date text written in a rule is
// worked out where it is written.
constexpr bool is_leap_year(uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
// Leap years from year 1 to year n inclusive (n >= 0).
constexpr int64_t leap_years_through(int64_t n) {
  return n / 4 - n / 100 + n / 400;
}
// The days of the months before each month, February without its leap day.
inline constexpr int32_t days_before_month[13] = {0,   31,  59,  90,  120, 151, 181,
                                                  212, 243, 273, 304, 334, 365};
// Days from 1 January 1900 (day 0), in closed form for the whole years.
// Months above 12 have no length: the all-nines date's month 99 counts as
// the whole year (all twelve months), so "99/99/9999" lies 99 days after
// 31 December 9999, later than every real date.
constexpr int32_t day_number(int32_t day, int32_t month, int32_t year) {
  int64_t total = 0;
  if (year > 1900)
    total = 365 * (int64_t)(year - 1900) + leap_years_through(year - 1) - leap_years_through(1899);
  const int32_t months_before = month > 12 ? 12 : month - 1;
  if (months_before >= 1)
    total += days_before_month[months_before] +
             (months_before >= 2 && is_leap_year((uint32_t)year) ? 1 : 0);
  return (int32_t)(total + day - 1);
}

// The day number of a date text in the usual form "DD/MM/YYYY" (digits,
// as format_date writes it), read as date_difference reads it; NO_DAY for
// a text of any other form.
enum : int32_t { NO_DAY = INT32_MIN };
constexpr int32_t usual_date_text_day(const char *text) {
  // In order, so that a shorter text fails at its end.
  for (int k = 0; k < 10; ++k) {
    const bool separator = k == 2 || k == 5;
    if (separator ? text[k] != '/' : text[k] < '0' || text[k] > '9') return NO_DAY;
  }
  if (text[10] != '\0') return NO_DAY;
  auto digit = [text](int k) { return (int32_t)(text[k] - '0'); };
  return day_number(10 * digit(0) + digit(1), 10 * digit(3) + digit(4),
                    1000 * digit(6) + 100 * digit(7) + 10 * digit(8) + digit(9));
}

bool parse_date(uint32_t index, DateParts *parts);
int32_t date_difference(const char *first, const char *second);
const char *format_date(uint32_t index);

// Dates: the field's date as format_date gives it, against a date text.
bool field_is_ymd_date(uint32_t index);  // eight digits that parse as a date
// The same with the text's length given (inline below, so that the length
// of a literal is known where it is written), and the comparison with a
// text that is not in the usual form.
bool field_date_is_text(uint32_t index, const char *date_text, size_t length);
int32_t field_date_compare_text(uint32_t index, const char *date_text);
// The field's day number (that of the empty text for a value that is no
// valid date) less the given day number.
int32_t field_date_compare_day(uint32_t index, int32_t day);
inline bool field_date_is(uint32_t index, const char *date_text) {
  return field_date_is_text(index, date_text, strlen(date_text));
}
// The day of a literal "DD/MM/YYYY" is a constant where it is written.
inline int32_t field_date_compare(uint32_t index, const char *date_text) {
  const int32_t day = usual_date_text_day(date_text);
  if (day != NO_DAY) return field_date_compare_day(index, day);
  return field_date_compare_text(index, date_text);
}
