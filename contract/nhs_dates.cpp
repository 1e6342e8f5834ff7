// Contract record handlers of the NHS fields and the contract dates: NHSCON to
// ENDCON. The NHS rules depend on the activities, cost centres and TERMS; the
// date rules fix the form of the dates, the end of the return (31/07/2007),
// their order and the open-end marker 99991231. Each handler tests its rules
// in the order below, one rule per line, and reports the first failing rule
// that was not named with -j.
#include "contract_rules.h"

namespace contract {

// An activity "2A" whose cost centre is 01 to 09 or 29.
static bool clinical_2a(uint32_t activity, uint32_t cost_centre) {
  return field_is(activity, "2A") &&
         (numeric_in_range(cost_centre, 1, 9) || field_is(cost_centre, "29"));
}

static bool nhs_contract_1_to_3() {
  return numeric_in_range(NHSCON, 1, 3);
}

// The date form: eight digits that make a date, or any value whose date is
// 31 December 9999 (a separated file may write it as 31/12/9999).
static bool date_form_bad(uint32_t index) {
  return !field_is_ymd_date(index) && !field_date_is(index, "31/12/9999");
}

// After the end of the return. A value that is not a date has the empty date,
// which is earlier than every date.
static bool after_return_end(uint32_t index) {
  return !field_date_is(index, "31/12/9999") && field_date_compare(index, "31/07/2007") > 0;
}

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// clang-format off
uint32_t validate_NHSCON() {
  Rules<NHSCON> rules;
  if (!field_in_own_list(NHSCON) && rules.fail<R30978>()) return rules.failed();
  if ((clinical_2a(ACT1, CCENTRE1) || clinical_2a(ACT2, CCENTRE2) || clinical_2a(ACT3, CCENTRE3)) && !field_is(TERMS, "3") && field_is(NHSCON, "X") && rules.fail<R30979>()) return rules.failed();
  return 0;
}

uint32_t validate_NHSCONGR() {
  Rules<NHSCONGR> rules;
  if (!field_in_own_list(NHSCONGR) && rules.fail<R30980>()) return rules.failed();
  if (nhs_contract_1_to_3() && (numeric_in_range(HSPEC, 1, 13) || field_is(HSPEC, "21")) && !field_is(TERMS, "3") && field_is(NHSCONGR, "XX") && rules.fail<R30981>()) return rules.failed();
  return 0;
}

uint32_t validate_HSPEC() {
  Rules<HSPEC> rules;
  if (!field_in_own_list(HSPEC) && rules.fail<R30982>()) return rules.failed();
  if (nhs_contract_1_to_3() && !field_is(TERMS, "3") && field_is(HSPEC, "XX") && rules.fail<R30983>()) return rules.failed();
  return 0;
}

uint32_t validate_HEIJOINT() {
  Rules<HEIJOINT> rules;
  if (!field_in_own_list(HEIJOINT) && !field_is(HEIJOINT, "XXXX") && rules.fail<R30984>()) return rules.failed();
  return 0;
}

uint32_t validate_STARTCON() {
  Rules<STARTCON> rules;
  if (date_form_bad(STARTCON) && rules.fail<R30985>()) return rules.failed();
  if (after_return_end(STARTCON) && rules.fail<R30986>()) return rules.failed();
  if (field_is(RECID, "06926") && !field_is(STARTCON, "99991231") && rules.fail<R31019>()) return rules.failed();
  if (field_is(RECID, "57026") && field_is(STARTCON, "99991231") && rules.fail<R31023>()) return rules.failed();
  return 0;
}

// 31011 compares the two eight-digit texts as numbers (unsigned), not as
// parsed dates: for valid YYYYMMDD values that is the calendar order.
uint32_t validate_ENDCON() {
  Rules<ENDCON> rules;
  if (date_form_bad(ENDCON) && rules.fail<R30987>()) return rules.failed();
  if (after_return_end(ENDCON) && rules.fail<R30988>()) return rules.failed();
  if (!field_is(ENDCON, "99991231") && !field_is(STARTCON, "99991231") && !field_is(TERMS, "3") && field_unsigned(ENDCON) < field_unsigned(STARTCON) && rules.fail<R31011>()) return rules.failed();
  if (field_is(RECID, "06926") && !field_is(ENDCON, "99991231") && rules.fail<R31020>()) return rules.failed();
  return 0;
}
// clang-format on

}  // namespace contract
