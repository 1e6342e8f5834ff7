// The person record (57025): its definition and one handler per field.
#pragma once

#include "rules.h"

extern const RecordDefinition person_definition;

namespace person {

// Field indices, in record order.
enum Field : uint32_t {
#define FIELD(name, output_kind, width, start) name,
#include "fields.def"
#undef FIELD
};

// The rules, one enumerator per row of rules.def: R30977 is rule 30977.
enum Rule : uint32_t {
#define RULE(number, field, severity, countries, list, short_text, message) R##number = number,
#include "rules.def"
#undef RULE
};

// The rule rows, in the order of the rule table.
inline constexpr RuleRow rule_rows[] = {
#define RULE(number, field, severity, countries, list, short_text, message) \
  {number, field + 1, SEVERITY_##severity, countries, list, short_text, message},
#include "rules.def"
#undef RULE
};
inline constexpr uint32_t RULE_COUNT = sizeof rule_rows / sizeof rule_rows[0];
static_assert(rule_rows_well_formed(rule_rows, RULE_COUNT),
              "a rule row repeats a rule number, breaks the field order, has another severity, "
              "a short text that is empty, over 32 characters or not plain ASCII, a message "
              "too long for the report, or countries that are not ascending digits 1 to 4");
// One for each row of fields.def.
inline constexpr uint32_t FIELD_COUNT = 0
#define FIELD(name, output_kind, width, start) +1
#include "fields.def"
#undef FIELD
    ;

// The rules of a field's handler, which it reports by their rows alone:
// `Rules<TOTSAL> rules;` at its start, then `rules.fail<R30933>()` and
// `return rules.failed();`.
template <Field field>
using Rules = HandlerRules<rule_rows, RULE_COUNT, field>;

// The whole handler of a field whose one rule is its own valid-entry list.
template <Field field, Rule rule>
uint32_t listed_code_rule() {
  Rules<field> rules;
  if (!field_in_own_list(field) && rules.template fail<rule>()) return rule;
  return 0;
}

// One handler per field: validate_NAME, in the file that fields.def names.
#define FIELD(name, output_kind, width, start) uint32_t validate_##name();
#include "fields.def"
#undef FIELD

}  // namespace person

extern FLD person_fields[person::FIELD_COUNT];
extern RuleEntry person_rules[person::RULE_COUNT];
extern const char *const person_valid_record[person::FIELD_COUNT];
