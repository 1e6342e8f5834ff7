// What a rule set sees of the engine, and all it needs: the definition
// types it fills, the field access it reads the current line with, the
// checks, the dates, the code lists and the bookkeeping of a failing rule.
// A rule set is constant data (a RecordDefinition with its FLD and
// RuleEntry tables) plus one FieldHandler per field; the engine reads the
// record type only through that definition.
//
// The engine's own state is process-wide and lives for the whole run; of
// it a rule set reads the current line's values, the code lists and the
// country switches, and writes the handler report.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/ascii.h"
#include "definition/definition.h"
#include "definition/options.h"

// ---------------------------------------------------------------------------
// Record definitions (definition/definition.h)
// ---------------------------------------------------------------------------

// One row of a record layout table, for the rule sets' tables: a released
// field validated by validate_<name>, with the default variant predicate.
#define FLD_ROW(number, name, output_kind, length, start) \
  { number, #name, output_kind, length, start, 1, validate_##name, default_applies, {}, 0 }

// ---------------------------------------------------------------------------
// The handler report and the run's choices
// ---------------------------------------------------------------------------

enum { RULE_MESSAGE_SIZE = 500 };

// What the handler of the current field reports besides its rule number;
// validate_field reads it.
struct HandlerReport {
  uint32_t severity;                     // 0 on entry; set by rule_reported
  char rule_message[RULE_MESSAGE_SIZE];  // set by rule_reported
};
extern HandlerReport handler_report;

// Whether the country switch (-g1 to -g4) was given; several may be.
bool country_chosen(Country country);

// ---------------------------------------------------------------------------
// Field access (engine/input)
// ---------------------------------------------------------------------------

// Index of the first field named exactly so; 0 when none is.
uint32_t find_field(const char *name);
// A field's value with its length (the value ends at its first NUL).
struct FieldView {
  const char *value;
  uint32_t length;
};

enum { HELD_FIELDS = 64 };

struct DateParts {
  int32_t year;
  int32_t month;
  int32_t day;
};

// What parse_date finds in one value text (engine/checks/dates.cpp). The
// text is its key, compared whole: characters 1-8 as one word, 9-10 with
// the length in the other.
struct DateMemo {
  uint64_t key[2];  // 0 for no text (a date form has 8 to 10 characters)
  bool matched;     // one of the date patterns matches
  bool ymd;         // the text is eight digits (the pattern "nnnnnnnn")
  bool valid;
  DateParts parts;
  char text[11];  // the date text of a valid date, as format_date writes it
  int32_t day;    // day_number of a valid date
};

// The line the run driver holds while it validates its fields, with every
// cache that lives for that line alone. field_values_hold fills the values
// and resets the caches (their known bits); field_values_release empties
// it. While no line is held (count 0) nothing is cached for a line.
struct LineContext {
  uint64_t serial;  // a number of the held line's own (no two holds share one); 0: none
  uint32_t count;   // fields held
  // Each value lies in the line or in its field's own buffer.
  FieldView field[HELD_FIELDS];
  // Bit i: number[i] (field_number) or date[i] (the date of field i) was
  // worked out from this line's value.
  uint64_t numbers_known;
  uint64_t dates_known;
  int32_t number[HELD_FIELDS];
  // The last text each field's date was worked out from, kept across lines
  // too: a field's value repeats from line to line and its key says whether
  // it did. dates_known spares the key comparison within a line.
  DateMemo date[HELD_FIELDS];
  // Yes/no facts that a rule set works out about the line (line_fact).
  uint32_t facts_known;
  uint32_t facts;
};
extern LineContext line_context;

// While a line is held, a number of its own (no two holds share one); 0
// otherwise.
inline uint64_t held_line_serial(void) {
  return line_context.serial;
}

// A yes/no fact about the held line (fact 0 to 31, numbered by the rule
// set) is worked out once per line by work_out; with no line held, at every
// call.
inline bool line_fact(uint32_t fact, bool (*work_out)(void)) {
  const uint32_t bit = 1u << fact;
  if (line_context.facts_known & bit) return (line_context.facts & bit) != 0;
  const bool yes = work_out();
  if (line_context.count != 0) {
    line_context.facts_known |= bit;
    line_context.facts = yes ? line_context.facts | bit : line_context.facts & ~bit;
  }
  return yes;
}

// The value as field_value gives it when no line is held.
FieldView field_view_unheld(uint32_t index);

inline FieldView field_view(uint32_t index) {
  if (index < line_context.count) return line_context.field[index];
  return field_view_unheld(index);
}

// Values come back in buffers (or in the line itself) that the next call of
// the same operation may overwrite (field_text and field_number share one).
inline const char *field_value(uint32_t index) {
  return field_view(index).value;
}
const char *field_text(uint32_t index);
int32_t field_number(uint32_t index);
const char *field_substring(uint32_t index, uint32_t offset, uint32_t count);
int32_t default_applies(int32_t flag);

// ---------------------------------------------------------------------------
// Code lists (engine/refdata)
// ---------------------------------------------------------------------------

extern ValidEntryList klem_codes;
extern ValidEntryList postcodes;

// ---------------------------------------------------------------------------
// Value checks (engine/checks)
// ---------------------------------------------------------------------------

bool numeric_in_range(uint32_t index, uint32_t low, uint32_t high);
bool list_contains(const ValidEntryList *list, const char *text);
// A list without an index (one built by hand) is scanned.
bool list_scan(const ValidEntryList *list, const char *text);
// Whether a list's lookup index holds an entry equal to text, which is
// length characters long (engine/refdata/entry_index.cpp).
bool entry_index_contains(const EntryIndex *index, const char *text, uint32_t length);
// The same for a text of at most eight characters given as its word: its
// characters, the first in the lowest byte, the rest zero.
bool entry_index_contains_word(const EntryIndex *index, uint64_t word, uint32_t length);
// list_contains for a text of the given length (it ends there with a NUL).
inline bool list_contains_view(const ValidEntryList *list, const char *text, uint32_t length) {
  return list->index ? entry_index_contains(list->index, text, length) : list_scan(list, text);
}
bool printable_up_to(uint32_t maximum);
bool decimal_percentage(uint32_t minimum_tenths);
bool identifier_check_digit(void);
bool matches_pattern(const char *pattern, const char *value);
bool institution_code_known(const char *text);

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

// ---------------------------------------------------------------------------
// Rule-set helpers (engine/checks/rule_support.cpp): what several handlers of
// both rule sets test, in one place.
// ---------------------------------------------------------------------------

enum { SEVERITY_ERROR = 99 };

// Bookkeeping of a failing rule: false when the rule was named with -j (the
// handler goes on with its next rule); otherwise copies the message into
// handler_report.rule_message, sets the severity and returns true.
bool rule_reported(uint32_t rule, uint32_t severity, const char *message);

// The whole value of a field equals the literal (case-sensitive). Inline,
// so that the length of a literal is known where it is written and the
// comparison takes a few instructions.
inline bool field_is(uint32_t index, const char *text) {
  const FieldView v = field_view(index);
  const size_t n = strlen(text);
  return v.length == n && memcmp(v.value, text, n) == 0;
}
// A short list of codes that a rule names, written as literals where the
// rule is (code_list("01", "21")). Each code of up to seven characters is
// kept as one word: its characters, the first in the lowest byte, with its
// length in the top byte, so a value is compared with each code at once.
enum { CODE_LIST_SIZE = 24, CODE_LENGTH_MAX = 7 };
struct CodeList {
  uint32_t count;
  uint64_t code[CODE_LIST_SIZE];
};
constexpr uint64_t code_word(const char *text, uint32_t length) {
  uint64_t word = (uint64_t)length << 56;
  for (uint32_t k = 0; k < length; ++k) word |= (uint64_t)(unsigned char)text[k] << (8 * k);
  return word;
}
template <size_t... N>
constexpr CodeList code_list(const char (&...codes)[N]) {
  static_assert(sizeof...(N) <= CODE_LIST_SIZE, "too many codes for one list");
  static_assert(((N - 1 <= CODE_LENGTH_MAX) && ...), "a code is at most seven characters");
  CodeList list{};
  ((list.code[list.count++] = code_word(codes, (uint32_t)(N - 1))), ...);
  return list;
}
// The value equals one of the codes (inline, so that the codes of a list
// written where the rule is are known there).
inline bool field_is_one_of(uint32_t index, const CodeList &codes) {
  const FieldView v = field_view(index);
  if (v.length > CODE_LENGTH_MAX) return false;  // longer than every code
  const uint64_t word = value_word(v.value, v.length) | (uint64_t)v.length << 56;
  for (uint32_t i = 0; i < codes.count; ++i)
    if (codes.code[i] == word) return true;
  return false;
}
// The value is in the list.
inline bool field_in_list(uint32_t index, const ValidEntryList *list) {
  const FieldView v = field_view(index);
  if (list->index && v.length <= 8)
    return entry_index_contains_word(list->index, value_word(v.value, v.length), v.length);
  return list_contains_view(list, v.value, v.length);
}
// The value is in the field's own valid-entry list.
inline bool field_in_own_list(uint32_t index) {
  return field_in_list(index, &record_definition->fields[index].valid_entries);
}
// Character k (1-based) of a field's value; '\0' beyond the value's end.
char field_char(uint32_t index, uint32_t k);
// The numeric value compared as an unsigned 32-bit number.
uint32_t field_unsigned(uint32_t index);

// The country flags of -g<n> (several may be set, none by default) name an
// institution outside Wales.
inline bool english_scottish_or_northern_irish(void) {
  return country_chosen(COUNTRY_ENGLAND) || country_chosen(COUNTRY_SCOTLAND) ||
         country_chosen(COUNTRY_NORTHERN_IRELAND);
}

// Staff identifier parts, shared by both record types.
bool staff_id_start_ok(uint32_t index);        // chars 1-2 digits or "XX"
bool staff_id_institution_ok(uint32_t index);  // chars 3-6
bool staff_id_serial_ok(uint32_t index);       // chars 7-12 digits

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
