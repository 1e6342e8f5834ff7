// The person record (57025): its definition and one handler per field.
#pragma once

#include "rules.h"

extern const RecordDefinition person_definition;

namespace person {

// Field indices, in record order.
// clang-format off
enum Field : uint32_t {
  RECID, INSTID, STAFFID, BIRTHDTE, GENDER, NATION, ETHNIC, NATID1, NATID2, DISABLED, DATEFHEI,
  PREVEMP, PREVHEI, HQHELD, ACCDIS1, ACCDIS2, REGBODY, ABLWELSH, DATELEFT, LEDEST, RESACT, UOA,
  TOTSAL
};
// clang-format on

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
inline constexpr uint32_t FIELD_COUNT = TOTSAL + 1;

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

// Identification and personal characteristics (identification.cpp)
uint32_t validate_RECID();
uint32_t validate_INSTID();
uint32_t validate_STAFFID();
uint32_t validate_BIRTHDTE();
uint32_t validate_GENDER();
uint32_t validate_NATION();
uint32_t validate_ETHNIC();
uint32_t validate_NATID1();
uint32_t validate_NATID2();
uint32_t validate_DISABLED();
// Career, qualifications and leaving (career.cpp)
uint32_t validate_DATEFHEI();
uint32_t validate_PREVEMP();
uint32_t validate_PREVHEI();
uint32_t validate_HQHELD();
uint32_t validate_ACCDIS1();
uint32_t validate_ACCDIS2();
uint32_t validate_REGBODY();
uint32_t validate_ABLWELSH();
uint32_t validate_DATELEFT();
uint32_t validate_LEDEST();
uint32_t validate_RESACT();
uint32_t validate_UOA();
uint32_t validate_TOTSAL();

}  // namespace person

extern FLD person_fields[person::FIELD_COUNT];
extern RuleEntry person_rules[person::RULE_COUNT];
extern const char *const person_valid_record[person::FIELD_COUNT];
