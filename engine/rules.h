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
