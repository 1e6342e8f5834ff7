// What several field handlers of both rule sets test: the bookkeeping of a
// failing rule, "is" and "is one of", single characters, the parts of the
// staff identifier and date comparisons.
#include <cstring>

#include "engine.h"

bool rule_reported(uint32_t rule, uint32_t severity, const char *message) {
  if (rule_ignored(rule)) return false;
  snprintf(run_state.rule_message, sizeof run_state.rule_message, "%s", message);
  run_state.severity = severity;
  return true;
}

bool field_is(uint32_t index, const char *text) { return strcmp(field_value(index), text) == 0; }

bool field_is_one_of(uint32_t index, const char *const *texts) {
  const char *value = field_value(index);
  for (; *texts; ++texts)
    if (strcmp(value, *texts) == 0) return true;
  return false;
}

bool field_in_own_list(uint32_t index) {
  return list_contains(&record_definition->fields[index].valid_entries, field_value(index));
}

char field_char(uint32_t index, uint32_t k) {
  if (k == 0) return '\0';
  // The value ends where field_value ends it (fixed-length fields lose
  // their trailing blanks, separated fields end at the splitter's NUL).
  const char *value = field_value(index);
  if (strlen(value) < k) return '\0';
  return value[k - 1];
}

uint32_t field_unsigned(uint32_t index) { return (uint32_t)field_number(index); }

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool staff_id_start_ok(uint32_t index) {
  char first = field_char(index, 1), second = field_char(index, 2);
  return (is_digit(first) && is_digit(second)) || (first == 'X' && second == 'X');
}

bool staff_id_institution_ok(uint32_t index) {
  char code[5];
  for (uint32_t k = 0; k < 4; ++k) code[k] = field_char(index, 3 + k);
  code[4] = '\0';
  if (institution_code_known(code)) return true;
  return code[0] == '0' && code[1] == '0' && is_digit(code[2]) && is_digit(code[3]);
}

bool staff_id_serial_ok(uint32_t index) {
  for (uint32_t k = 7; k <= 12; ++k)
    if (!is_digit(field_char(index, k))) return false;
  return true;
}

bool field_is_ymd_date(uint32_t index) {
  return matches_pattern("nnnnnnnn", field_value(index)) && parse_date(index, nullptr);
}

bool field_date_is(uint32_t index, const char *date_text) {
  return strcmp(format_date(index), date_text) == 0;
}

int32_t field_date_compare(uint32_t index, const char *date_text) {
  return date_difference(format_date(index), date_text);
}
