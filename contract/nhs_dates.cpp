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
  handler_report.severity = 0;
  if (!field_in_own_list(NHSCON) && rule_reported(30978, SEVERITY_ERROR, "This field must contain a valid code.")) return 30978;
  if ((clinical_2a(ACT1, CCENTRE1) || clinical_2a(ACT2, CCENTRE2) || clinical_2a(ACT3, CCENTRE3)) && !field_is(TERMS, "3") && field_is(NHSCON, "X") && rule_reported(30979, SEVERITY_ERROR, "If ((ACT1=2A and CCENTRE1=01-09, or 29) or (ACT2=2A and CCENTRE2=01-09, or 29) or (ACT3=2A and CCENTRE3=01-09, or 29) and TERMS <> 3) for this contract then this field must not be X.")) return 30979;
  return 0;
}

uint32_t validate_NHSCONGR() {
  handler_report.severity = 0;
  if (!field_in_own_list(NHSCONGR) && rule_reported(30980, SEVERITY_ERROR, "This field must contain a valid code.")) return 30980;
  if (nhs_contract_1_to_3() && (numeric_in_range(HSPEC, 1, 13) || field_is(HSPEC, "21")) && !field_is(TERMS, "3") && field_is(NHSCONGR, "XX") && rule_reported(30981, SEVERITY_ERROR, "If ((NHSCON=1,2 or 3) and (HSPEC=01-13 or 21) and TERMS<>3) for this contract then this field must not be XX.,")) return 30981;
  return 0;
}

uint32_t validate_HSPEC() {
  handler_report.severity = 0;
  if (!field_in_own_list(HSPEC) && rule_reported(30982, SEVERITY_ERROR, "This field must contain a valid code.")) return 30982;
  if (nhs_contract_1_to_3() && !field_is(TERMS, "3") && field_is(HSPEC, "XX") && rule_reported(30983, SEVERITY_ERROR, "If ((NHSCON=1,2 or 3) and TERMS<>3) for this contract then this field must not be XX.,")) return 30983;
  return 0;
}

uint32_t validate_HEIJOINT() {
  handler_report.severity = 0;
  if (!field_in_own_list(HEIJOINT) && !field_is(HEIJOINT, "XXXX") && rule_reported(30984, SEVERITY_ERROR, "This field must contain a valid code (see coding manual for all valid entries) or XXXX.")) return 30984;
  return 0;
}

uint32_t validate_STARTCON() {
  handler_report.severity = 0;
  if (date_form_bad(STARTCON) && rule_reported(30985, SEVERITY_ERROR, "This field must contain a date in the format YYYYMMDD, or be 99991231.")) return 30985;
  if (after_return_end(STARTCON) && rule_reported(30986, SEVERITY_ERROR, "The date in this field must be <= 20070731.")) return 30986;
  if (field_is(RECID, "06926") && !field_is(STARTCON, "99991231") && rule_reported(31019, SEVERITY_ERROR, "If RECID=06926 then this field must be 99991231")) return 31019;
  if (field_is(RECID, "57026") && field_is(STARTCON, "99991231") && rule_reported(31023, SEVERITY_ERROR, "If RECID=57026 then this field must NOT be 99991231.")) return 31023;
  return 0;
}

// 31011 compares the two eight-digit texts as numbers (unsigned), not as
// parsed dates: for valid YYYYMMDD values that is the calendar order.
uint32_t validate_ENDCON() {
  handler_report.severity = 0;
  if (date_form_bad(ENDCON) && rule_reported(30987, SEVERITY_ERROR, "This field must contain a date in the format YYYYMMDD, or be 99991231.")) return 30987;
  if (after_return_end(ENDCON) && rule_reported(30988, SEVERITY_ERROR, "The date in this field must be <= 20070731.")) return 30988;
  if (!field_is(ENDCON, "99991231") && !field_is(STARTCON, "99991231") && !field_is(TERMS, "3") && field_unsigned(ENDCON) < field_unsigned(STARTCON) && rule_reported(31011, SEVERITY_ERROR, "If (this field <>99991231 (and STARTCON<>99991231) and TERMS <>3) for this contract then the date in this field must be equal to or after the date returned in STARTCON.")) return 31011;
  if (field_is(RECID, "06926") && !field_is(ENDCON, "99991231") && rule_reported(31020, SEVERITY_ERROR, "If RECID=06926 then this field must be 99991231")) return 31020;
  return 0;
}
// clang-format on

}  // namespace contract
