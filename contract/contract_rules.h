// The contract record (57026): its definition and one handler per field.
#pragma once

#include "rules.h"

extern const RecordDefinition contract_definition;

namespace contract {

// Field indices, in record order.
enum Field : uint32_t {
  RECID,
  INSTID,
  CAMPID,
  STAFFID,
  CONTID,
  TERMS,
  MOEMP,
  ACEMPFUN,
  CONFTE,
  TCHWLH,
  GRADE,
  SMPH,
  SOBS,
  PSCAG,
  SSOBS,
  SPOINT,
  SALREF,
  NHSCON,
  NHSCONGR,
  HSPEC,
  HEIJOINT,
  STARTCON,
  ENDCON,
  ACT1,
  CCENTRE1,
  CCPROP1,
  ACT2,
  CCENTRE2,
  CCPROP2,
  ACT3,
  CCENTRE3,
  CCPROP3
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
inline constexpr uint32_t FIELD_COUNT = CCPROP3 + 1;

// The rules of a field's handler, which it reports by their rows alone:
// `Rules<SALREF> rules;` at its start, then `rules.fail<R30977>()` and
// `return rules.failed();`.
template <Field field>
using Rules = HandlerRules<rule_rows, RULE_COUNT, field>;

// Identification fields (identification.cpp)
uint32_t validate_RECID();
uint32_t validate_INSTID();
uint32_t validate_CAMPID();
uint32_t validate_STAFFID();
uint32_t validate_CONTID();
// Employment terms and salary (terms.cpp)
uint32_t validate_TERMS();
uint32_t validate_MOEMP();
uint32_t validate_ACEMPFUN();
uint32_t validate_CONFTE();
uint32_t validate_TCHWLH();
uint32_t validate_GRADE();
uint32_t validate_SMPH();
uint32_t validate_SOBS();
uint32_t validate_PSCAG();
uint32_t validate_SSOBS();
uint32_t validate_SPOINT();
uint32_t validate_SALREF();
// NHS fields and contract dates (nhs_dates.cpp)
uint32_t validate_NHSCON();
uint32_t validate_NHSCONGR();
uint32_t validate_HSPEC();
uint32_t validate_HEIJOINT();
uint32_t validate_STARTCON();
uint32_t validate_ENDCON();
// Activities, cost centres and proportions (activities.cpp)
uint32_t validate_ACT1();
uint32_t validate_CCENTRE1();
uint32_t validate_CCPROP1();
uint32_t validate_ACT2();
uint32_t validate_CCENTRE2();
uint32_t validate_CCPROP2();
uint32_t validate_ACT3();
uint32_t validate_CCENTRE3();
uint32_t validate_CCPROP3();

}  // namespace contract

extern FLD contract_fields[contract::FIELD_COUNT];
extern RuleEntry contract_rules[contract::RULE_COUNT];
extern const char *const contract_valid_record[contract::FIELD_COUNT];
