// What several field handlers of both rule sets test: the bookkeeping of a
// failing rule, single characters and the parts of the staff identifier.
#include "checks/rule_support.h"

#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "checks/checks.h"
#include "definition/options.h"
#include "input/fields.h"

uint32_t validated_field;
HandlerReport handler_report;

bool rule_ignored(uint32_t rule) {
  for (uint32_t i = 0; i < run_options.ignored_rule_count; ++i)
    if ((uint32_t)run_options.ignored_rules[i] == rule) return true;
  return false;
}

bool rule_reported(uint32_t rule, uint32_t severity, const char *message) {
  if (rule_ignored(rule)) return false;
  snprintf(handler_report.rule_message, sizeof handler_report.rule_message, "%s", message);
  handler_report.severity = severity;
  return true;
}

// A field's value with its length, for the helpers that read several of
// its characters: character k (1-based) is '\0' beyond the value's end.
struct FieldChars {
  const char *value;
  size_t length;
  char at(uint32_t k) const { return k == 0 || length < k ? '\0' : value[k - 1]; }
};

static FieldChars field_chars(uint32_t index) {
  // The value ends where field_value ends it (fixed-length fields lose
  // their trailing blanks, separated fields end at the splitter's NUL).
  const FieldView v = field_view(index);
  return FieldChars{v.value, v.length};
}

char field_char(uint32_t index, uint32_t k) {
  if (k == 0) return '\0';
  return field_chars(index).at(k);
}

uint32_t field_unsigned(uint32_t index) {
  return (uint32_t)field_number(index);
}

bool country_chosen(Country country) {
  return run_options.country[country] != 0;
}

bool staff_id_start_ok(uint32_t index) {
  const FieldChars id = field_chars(index);
  char first = id.at(1), second = id.at(2);
  return (ascii_digit(first) && ascii_digit(second)) || (first == 'X' && second == 'X');
}

bool staff_id_institution_ok(uint32_t index) {
  const FieldChars id = field_chars(index);
  char code[5];
  for (uint32_t k = 0; k < 4; ++k) code[k] = id.at(3 + k);
  code[4] = '\0';
  if (institution_code_known(code)) return true;
  return code[0] == '0' && code[1] == '0' && ascii_digit(code[2]) && ascii_digit(code[3]);
}

bool staff_id_serial_ok(uint32_t index) {
  const FieldChars id = field_chars(index);
  for (uint32_t k = 7; k <= 12; ++k)
    if (!ascii_digit(id.at(k))) return false;
  return true;
}

// The date helpers field_is_ymd_date, field_date_is and field_date_compare
// are in dates.cpp, beside the parsed dates they read.

bool field_in_any_list(uint32_t index, const ValidEntryList *list) {
  const FieldView v = field_view(index);
  if (list->index && v.length <= 8)
    return entry_index_contains_word(list->index, value_word(v.value, v.length), v.length);
  return list_contains_view(list, v.value, v.length);
}
