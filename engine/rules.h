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

#include "base/ascii.h"
#include "checks/checks.h"
#include "checks/dates.h"
#include "checks/rule_support.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "input/fields.h"
#include "refdata/lists.h"

// The field under validation: the one door through which a handler, which
// takes no arguments, learns the field it validates (validate_field sets it
// before the call).
inline uint32_t field_under_validation(void) {
  return validated_field;
}

// The checks of the field under validation.
inline bool printable_up_to(uint32_t maximum) {
  return field_printable_up_to(field_under_validation(), maximum);
}
inline bool decimal_percentage(uint32_t minimum_tenths) {
  return field_decimal_percentage(field_under_validation(), minimum_tenths);
}
inline bool identifier_check_digit(void) {
  return field_identifier_check_digit(field_under_validation());
}

// One row of a record layout table, for the rule sets' tables: a released
// field validated by validate_<name>, with the default variant predicate.
#define FLD_ROW(number, name, output_kind, length, start) \
  { number, #name, output_kind, length, start, 1, validate_##name, default_applies, {}, 0 }

// One rule of a rule set, as its rows file declares it (contract/rules.def,
// person/rules.def): the rule table, the handlers' bookkeeping, the rule-text
// files and the rule metadata are all made of these rows.
struct RuleRow {
  uint32_t rule;           // the rule number
  uint32_t field;          // 1-based number of the field whose handler reports it
  uint32_t severity;       // SEVERITY_ERROR or SEVERITY_WARNING
  const char *countries;   // "": any country switch; else the -g digits it needs
  const char *list;        // the valid-entries list it checks, or ""
  const char *short_text;  // the report's text column (at most 32 characters)
  const char *message;     // the full-text layouts' text
};

// What the rows must be to be built: checked where each rule set makes them.
enum { RULE_SHORT_TEXT_SIZE = 32 };  // a slot of the short-text file

constexpr bool plain_short_text(const char *text) {
  uint32_t n = 0;
  for (; text[n] != '\0'; ++n)
    if (text[n] < 0x20 || text[n] > 0x7E || text[n] == '"') return false;
  return n >= 1 && n <= RULE_SHORT_TEXT_SIZE;
}
constexpr bool fits_rule_message(const char *text) {
  uint32_t n = 0;
  while (text[n] != '\0') ++n;
  return n >= 1 && n < RULE_MESSAGE_SIZE;
}
// "" or switch digits 1 to 4, ascending.
constexpr bool country_digits(const char *countries) {
  for (uint32_t i = 0; countries[i] != '\0'; ++i)
    if (countries[i] < '1' || countries[i] > '4' || (i > 0 && countries[i] <= countries[i - 1]))
      return false;
  return true;
}
// Every row: a rule number of its own, its field at or after the previous
// row's, an error or warning, its texts within their sizes, its countries
// well formed.
constexpr bool rule_rows_well_formed(const RuleRow *rows, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const RuleRow &row = rows[i];
    if (row.rule == 0 || (i > 0 && row.field < rows[i - 1].field)) return false;
    if (row.severity != SEVERITY_ERROR && row.severity != SEVERITY_WARNING) return false;
    if (!plain_short_text(row.short_text) || !fits_rule_message(row.message)) return false;
    if (!country_digits(row.countries)) return false;
    for (uint32_t j = 0; j < i; ++j)
      if (rows[j].rule == row.rule) return false;
  }
  return true;
}

// The index of a rule's row, or count when it has none.
constexpr uint32_t rule_row_index(const RuleRow *rows, uint32_t count, uint32_t rule) {
  uint32_t i = 0;
  while (i < count && rows[i].rule != rule) ++i;
  return i;
}

// The rules of one field's handler: made at the handler's start (which
// clears the severity it reports), it reports a failing rule by its row
// alone, and gives back the rule it reported:
//   if (field_is(SALREF, "0000000") && rules.fail<R30977>()) return rules.failed();
// A rule without a row, or whose row names another field, is not built.
template <const RuleRow *rows, uint32_t count, uint32_t field_index>
class HandlerRules {
 public:
  HandlerRules() { handler_report.severity = 0; }
  // As rule_reported: false when the rule was named with -j.
  template <uint32_t rule>
  bool fail() {
    constexpr uint32_t i = rule_row_index(rows, count, rule);
    static_assert(i < count, "the rule has no row");
    static_assert(rows[i].field == field_index + 1, "the rule's row names another field");
    if (!rule_reported(rule, rows[i].severity, rows[i].message)) return false;
    failed_rule = rule;
    return true;
  }
  // The rule that fail reported last.
  uint32_t failed() const { return failed_rule; }

 private:
  uint32_t failed_rule = 0;
};
