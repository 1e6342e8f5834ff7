// The contract record (57026): its definition and one handler per field.
#pragma once

#include "rules.h"

extern const RecordDefinition contract_definition;

namespace contract {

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
// `Rules<SALREF> rules;` at its start, then `rules.fail<R30977>()` and
// `return rules.failed();`.
template <Field field>
using Rules = HandlerRules<rule_rows, RULE_COUNT, field>;

// One handler per field: validate_NAME, in the file that fields.def names.
#define FIELD(name, output_kind, width, start) uint32_t validate_##name();
#include "fields.def"
#undef FIELD

}  // namespace contract

extern FLD contract_fields[contract::FIELD_COUNT];
extern RuleEntry contract_rules[contract::RULE_COUNT];
extern const char *const contract_valid_record[contract::FIELD_COUNT];
