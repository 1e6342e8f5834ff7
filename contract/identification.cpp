// Contract record handlers of the identification fields: the record and
// institution identifiers, the campus, the staff identifier and the contract
// identifier. Each handler tests its rules in the order below, one rule per
// line, and reports the first failing rule that was not named with -j.
#include "contract_rules.h"

namespace contract {

// A campus is one upper-case letter or a digit 1 to 9.
static bool campus_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9');
}

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// clang-format off
uint32_t validate_RECID() {
  handler_report.severity = 0;
  if (!field_in_own_list(RECID) && rule_reported(30941, SEVERITY_ERROR, "This field must contain a valid code.")) return 30941;
  if (field_is(RECID, "06926") && !country_chosen(COUNTRY_ENGLAND) && rule_reported(30942, SEVERITY_ERROR, "This field can only contain 06926 if institution is English.")) return 30942;
  if (field_is(TERMS, "3") && !field_is(RECID, "06126") && rule_reported(30943, SEVERITY_ERROR, "If TERMS=3 then this field must be 06126.")) return 30943;
  if (field_is(RECID, "06926") && rule_reported(31016, SEVERITY_ERROR, "This field must not contain 06926")) return 31016;
  return 0;
}

uint32_t validate_INSTID() {
  handler_report.severity = 0;
  if (!field_in_own_list(INSTID) && rule_reported(30944, SEVERITY_ERROR, "The field must contain a valid current DORV HE institution identifier (see coding manual for all valid entries).")) return 30944;
  return 0;
}

uint32_t validate_CAMPID() {
  handler_report.severity = 0;
  if ((!printable_up_to(1) || !campus_character(field_char(CAMPID, 1))) && rule_reported(30940, SEVERITY_ERROR, "This field must contain a valid character A-Z, 1-9.")) return 30940;
  if (field_is(CAMPID, "") && rule_reported(30945, SEVERITY_ERROR, "This field must be completed.")) return 30945;
  return 0;
}

uint32_t validate_STAFFID() {
  handler_report.severity = 0;
  if (!staff_id_start_ok(STAFFID) && rule_reported(30946, SEVERITY_ERROR, "Characters 1 and 2 of this field must be numeric or XX.")) return 30946;
  if (!staff_id_institution_ok(STAFFID) && rule_reported(30947, SEVERITY_ERROR, "Characters 3 to 6 of this field must be ((a current or historic DORV HE institution identifier plus 1000) or (if characters 3 and 4 are 00 then 5 and 6 must be numeric)).")) return 30947;
  if (!staff_id_serial_ok(STAFFID) && rule_reported(30948, SEVERITY_ERROR, "Characters 7 to 12 of this field must be numeric.")) return 30948;
  if (!identifier_check_digit() && rule_reported(30949, SEVERITY_ERROR, "Character 13 of this field must pass the checksum test given in the coding manual.")) return 30949;
  if (field_is(STAFFID, "0000000000000") && rule_reported(30950, SEVERITY_ERROR, "This field must not contain all zeros.")) return 30950;
  if (!matches_pattern("AAAAAAAAAAAAA", field_value(STAFFID)) && rule_reported(32388, SEVERITY_ERROR, "This field must contain exactly 13 characters")) return 32388;
  return 0;
}

uint32_t validate_CONTID() {
  handler_report.severity = 0;
  if (!printable_up_to(20) && rule_reported(30951, SEVERITY_ERROR, "This field must contain a valid code.")) return 30951;
  if (field_is(RECID, "06926") && !field_is(CONTID, "1") && rule_reported(31018, SEVERITY_ERROR, "If RECID=06926 then this field must be 1.")) return 31018;
  return 0;
}
// clang-format on

}  // namespace contract
