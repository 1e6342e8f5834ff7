// Dates: parsing a field's value in nine forms, day numbers, differences of
// two date texts, and the day/month/year text that carries a date from one
// operation to the next.
#include "checks/dates.h"

#include <cstring>

#include "base/ascii.h"
#include "checks/checks.h"
#include "input/fields.h"

// The days of each month by its number, February without its leap day; 0
// for the numbers of no month, up to the largest two digits can write.
static const uint8_t month_lengths[100] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Tried in this order; which one matched does not change the result.
static const char *const date_patterns[] = {
    "nn?/nn?/nnnn", "n?/n?/nnnn",  "n?/nn?/nnnn", "nn?/n?/nnnn", "nn?-nn?-nnnn",
    "n?-n?-nnnn",   "n?-nn?-nnnn", "nn?-n?-nnnn", "nnnnnnnn",
};

// Day 99 of month 99 of year 9999 is accepted although it names no day.
static bool is_all_nines(int32_t day, int32_t month, int32_t year) {
  return day == 99 && month == 99 && year == 9999;
}

static int32_t month_length(int32_t month, int32_t year) {
  if (month == 2 && is_leap_year((uint32_t)year)) return 29;
  return month_lengths[month];
}

// Reads decimal digits from text up to the first non-digit or count
// characters, saturating far above any year so that nothing overflows.
static int32_t read_number(const char *text, size_t count) {
  int32_t number = 0;
  for (size_t k = 0; k < count && ascii_digit(text[k]); ++k)
    if (number < 100000) number = number * 10 + (text[k] - '0');
  return number;
}

// The forms are 8 to 10 characters long, and eight digits can match only
// the last: the usual value is settled without trying the patterns.
static bool matches_a_date_pattern(const char *value) {
  const size_t length = strnlen(value, 11);
  if (length < 8 || length > 10) return false;
  if (length == 8) {
    size_t digits = 0;
    while (digits < 8 && ascii_digit(value[digits])) ++digits;
    if (digits == 8) return true;
  }
  for (const char *pattern : date_patterns)
    if (matches_pattern(pattern, value)) return true;
  return false;
}

// The value has matched a date pattern: separated forms put the day first,
// the eight-digit form the year.
static DateParts split_date(const char *value) {
  DateParts parts{};
  const char *first = strpbrk(value, "/-");
  if (first) {
    const char *second = strpbrk(first + 1, "/-");
    parts.day = read_number(value, (size_t)(first - value));
    parts.month = read_number(first + 1, (size_t)(second - first - 1));
    parts.year = read_number(second + 1, strlen(second + 1));
  } else {
    parts.year = read_number(value, 4);
    parts.month = read_number(value + 4, 2);
    parts.day = read_number(value + 6, 2);
  }
  return parts;
}

// Writes number as count decimal digits, zero-padded: "%02i" and "%04i"
// for the parts of a date that parse_date accepted (day and month at most
// 99, the year 1900 to 9999), which always fit.
static char *put_digits(char *at, int32_t number, int count) {
  for (int k = count - 1; k >= 0; --k, number /= 10) at[k] = (char)('0' + number % 10);
  return at + count;
}

// The rules of a record test the same date fields several times (its form,
// then comparisons through format_date), so each field keeps the last text
// its date was worked out from, with the result, in the line context
// (line_context.date); the result depends on the text alone. Any other text
// is parsed afresh: the usual one, eight digits, in a few word operations.

static bool eight_digits(const char *value) {
  for (int k = 0; k < 8; ++k)
    if (!ascii_digit(value[k])) return false;
  return value[8] == '\0';
}

static int32_t digits_at(const char *text, int count) {
  int32_t number = 0;
  for (int k = 0; k < count; ++k) number = number * 10 + (text[k] - '0');
  return number;
}

// Out of line: date_of_value settles the usual text itself (parse_ymd).
__attribute__((noinline)) static void parse_date_text(const char *value, DateMemo *m) {
  const bool ymd = eight_digits(value);
  m->ymd = ymd;
  m->matched = ymd || matches_a_date_pattern(value);
  m->valid = false;
  m->parts = DateParts{};
  if (!m->matched) return;
  const DateParts d =
      ymd ? DateParts{digits_at(value, 4), digits_at(value + 4, 2), digits_at(value + 6, 2)}
          : split_date(value);
  const bool all_nines = is_all_nines(d.day, d.month, d.year);
  if (d.year < 1900 || d.year > 9999) return;
  if ((d.month < 1 || d.month > 12) && !all_nines) return;
  if (!all_nines && (d.day < 1 || d.day > month_length(d.month, d.year))) return;
  m->valid = true;
  m->parts = d;
  m->day = day_number(d.day, d.month, d.year);
  // "%02i/%02i/%04i" with day, month and year.
  char *at = put_digits(m->text, d.day, 2);
  *at++ = '/';
  at = put_digits(at, d.month, 2);
  *at++ = '/';
  at = put_digits(at, d.year, 4);
  *at = '\0';
}

// The usual text, eight digits YYYYMMDD (value, whose characters are word
// as load_word reads them), settled a word at a time: what parse_date_text
// gives. False for any other text, and for "99999999", which
// parse_date_text settles.
static inline bool parse_ymd(const char *value, uint64_t word, DateMemo *m) {
  const uint64_t high = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
  // A digit is 0x30 to 0x39: its high half stays 3 when 6 is added.
  if ((word & high) != threes || ((word + 0x0606060606060606ull) & high) != threes) return false;
  // Each pair of digits as one number, in the even bytes.
  const uint64_t digits = word - threes;
  const uint64_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFull;
  const int32_t century = (int32_t)(pairs & 0xFF), year = (int32_t)(pairs >> 16 & 0xFF);
  const int32_t month = (int32_t)(pairs >> 32 & 0xFF), day = (int32_t)(pairs >> 48);
  // Every fourth year is a leap year, but of the hundredth years only every
  // fourth one: the two digits of the year in its century tell, or the
  // century's two when those are 00.
  const int32_t leap = ((year != 0 ? year : century) & 3) == 0;
  m->ymd = true;
  m->matched = true;
  if (century < 19 ||
      (uint32_t)(day - 1) >= month_lengths[month] + (uint32_t)((month == 2) & leap)) {
    m->valid = false;
    m->parts = DateParts{};
    return !is_all_nines(day, month, century * 100 + year);
  }
  const int32_t full_year = century * 100 + year;
  m->valid = true;
  m->parts = DateParts{full_year, month, day};
  // The whole years since 1900 and their leap days (those through the year
  // before, less the 460 through 1899), then the whole months.
  const int32_t before = full_year - 1, hundreds = century - (year == 0);
  m->day = 365 * (full_year - 1900) + (before >> 2) - hundreds + (hundreds >> 2) - 460 +
           days_before_month[month - 1] + ((month > 2) & leap) + day - 1;
  // "DD/MM/YYYY", the same digits rearranged.
  memcpy(m->text, value + 6, 2);
  m->text[2] = '/';
  memcpy(m->text + 3, value + 4, 2);
  m->text[5] = '/';
  memcpy(m->text + 6, value, 4);
  m->text[10] = '\0';
  return true;
}

// The result for the value of field index; null when the value cannot be
// a date (its length). While a line is held, the field's value does not
// change, and a memo made from it in this line is taken without its key
// (inline, below); otherwise the memo is looked up or made here.
__attribute__((noinline)) static const DateMemo *date_of_value(uint32_t index, bool held) {
  DateMemo *m = &line_context.date[index % HELD_FIELDS];
  const FieldView v = field_view(index);
  const char *value = v.value;
  const size_t length = v.length;
  if (held) line_context.dates_known |= 1ull << index;
  if (length < 8 || length > 10) {
    // No date; the next value is parsed afresh.
    if (held) m->key[0] = m->key[1] = 0;
    return nullptr;
  }
  uint64_t key[2] = {load_word(value), (uint64_t)length << 56};
  for (size_t k = 8; k < length; ++k) key[1] |= (uint64_t)(unsigned char)value[k] << (8 * (k - 8));
  if (m->key[0] == key[0] && m->key[1] == key[1]) return m;
  m->key[0] = key[0];
  m->key[1] = key[1];
  if (length != 8 || value[8] != '\0' || !parse_ymd(value, key[0], m)) parse_date_text(value, m);
  return m;
}

static inline const DateMemo *date_of(uint32_t index) {
  const bool held = index < line_context.count;
  const DateMemo *m = &line_context.date[index % HELD_FIELDS];
  if (held && (line_context.dates_known >> index) & 1) return m->key[0] == 0 ? nullptr : m;
  return date_of_value(index, held);
}

// A value that matches a pattern zeroes the place even when it names no
// valid day; one that matches none leaves the place untouched.
bool parse_date(uint32_t index, DateParts *place) {
  const DateMemo *m = date_of(index);
  if (!m || !m->matched) return false;
  if (place) *place = m->parts;
  return m->valid;
}

// The day number of a date text read by fixed positions as format_date
// writes it: day at characters 1-2, month at 4-5, year from 7 on. A part
// beyond the end of the text is 0, so the empty text is day -1. The usual
// text, "DD/MM/YYYY", is read straight away.
static int32_t date_text_day(const char *text) {
  const int32_t usual = usual_date_text_day(text);
  if (usual != NO_DAY) return usual;
  size_t length = 0;
  while (text[length] != '\0') ++length;
  DateParts parts{};
  parts.day = read_number(text, length < 2 ? length : 2);
  if (length > 3) parts.month = read_number(text + 3, length < 5 ? length - 3 : 2);
  if (length > 6) parts.year = read_number(text + 6, length - 6);
  return day_number(parts.day, parts.month, parts.year);
}

int32_t date_difference(const char *first, const char *second) {
  return date_text_day(first) - date_text_day(second);
}

const char *format_date(uint32_t index) {
  static char text[32];
  text[0] = '\0';
  const DateMemo *m = date_of(index);
  if (m && m->valid) memcpy(text, m->text, sizeof m->text);
  return text;
}

// The rule sets' date helpers (declared with the rule-set helpers): what
// format_date and date_difference would give, read from the field's parsed
// date without writing and reading its date text again.

// The field's parsed date when it is valid, else null (its date text is
// then the empty text).
static const DateMemo *valid_date_of(uint32_t index) {
  const DateMemo *m = date_of(index);
  return m && m->valid ? m : nullptr;
}

bool field_is_ymd_date(uint32_t index) {
  // The pattern "nnnnnnnn": exactly eight digits, and a valid date.
  const DateMemo *m = date_of(index);
  return m && m->ymd && m->valid;
}

// The date text of a valid date is always ten characters long ("%02i" of a
// day and month up to 99, "%04i" of a year from 1900 to 9999); that of any
// other value is empty.
bool field_date_is_text(uint32_t index, const char *date_text, size_t length) {
  const DateMemo *m = valid_date_of(index);
  if (!m) return length == 0;
  return length == 10 && memcmp(m->text, date_text, 10) == 0;
}

// date_difference (format_date (index), date_text): the empty text of a
// value that is no date reads as day 0 of month 0 of year 0.
static int32_t field_day(uint32_t index) {
  const DateMemo *m = valid_date_of(index);
  return m ? m->day : day_number(0, 0, 0);
}

int32_t field_date_compare_day(uint32_t index, int32_t day) {
  return field_day(index) - day;
}

int32_t field_date_compare_text(uint32_t index, const char *date_text) {
  return field_day(index) - date_text_day(date_text);
}
