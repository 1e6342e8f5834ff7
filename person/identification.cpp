// Person record handlers of fields 1 to 10: the record and institution
// identifiers, the staff identifier, the birth date and the personal
// characteristics. Each handler tests its rules in the order below, one rule
// per line, and reports the first failing rule that was not named with -j.
#include "person_rules.h"

namespace person {

// Shared handler body for fields whose single rule is membership of the field's own code list; the
// career fields call it too. The caller supplies the rule number and message, and gets back that
// number when the rule fails and is reported, otherwise 0.
uint32_t listed_code_rule(Field field, uint32_t rule, const char *message) {
  // Cleared before the test, so a field that passes does not keep the severity left by an earlier
  // handler.
  handler_report.severity = 0;
  // The list test must stay left of the &&, since rule_reported runs only for a failing value.
  // When it returns false, the failure counts as a pass here and 0 is returned.
  if (!field_in_own_list(field) && rule_reported(rule, SEVERITY_ERROR, message)) return rule;
  return 0;
}

// Rejected by rule 30899 whether or not the field's own list holds them.
static constexpr CodeList NATION_EXCLUDED = code_list("5826", "6826", "7826", "8826");
static constexpr CodeList NATID_UK = code_list("B", "E", "I", "O", "S", "W");
// Used in both directions: rule 30905 bars these codes in NATID1 beside a NATID_UK code in NATID2,
// and rule 30909 makes them in NATID1 force X in NATID2.
static constexpr CodeList NATID_NONE = code_list("X", "R", "U");

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// clang-format off
uint32_t validate_RECID() {
  handler_report.severity = 0;
  if (!field_is(RECID, "57025") && rule_reported(30936, SEVERITY_ERROR, "This field must contain 57025.")) return 30936;
  return 0;
}

uint32_t validate_INSTID() {
  return listed_code_rule(INSTID, 30937, "The field must contain a valid current DORV HE institution identifier (see coding manual for all valid entries).");
}

// The test order decides which number a value with several faults gets, and it differs from the
// order of field 3 in person_rules.
uint32_t validate_STAFFID() {
  handler_report.severity = 0;
  if (!staff_id_serial_ok(STAFFID) && rule_reported(30892, SEVERITY_ERROR, "Characters 7 to 12 of this field must be numeric.")) return 30892;
  if (!identifier_check_digit() && rule_reported(30893, SEVERITY_ERROR, "Character 13 of this field must pass the checksum test given in the coding manual.")) return 30893;
  if (field_is(STAFFID, "0000000000000") && rule_reported(30894, SEVERITY_ERROR, "This field must not contain all zeroes.")) return 30894;
  if (!staff_id_start_ok(STAFFID) && rule_reported(30938, SEVERITY_ERROR, "Characters 1 and 2 of this field must be numeric or XX.")) return 30938;
  if (!staff_id_institution_ok(STAFFID) && rule_reported(30939, SEVERITY_ERROR, "Characters 3 to 6 of this field must be ((a current or historic DORV HE institution identifier plus 1000) or (if characters 3 and 4 are 00 then 5 and 6 must be numeric)).")) return 30939;
  // The pattern has thirteen positions, the width of STAFFID in person_fields, so the two must
  // change together. This test comes last, so a value that also breaks an earlier rule is reported
  // under that one.
  if (!matches_pattern("AAAAAAAAAAAAA", field_value(STAFFID)) && rule_reported(32386, SEVERITY_ERROR, "This field must contain exactly 13 characters")) return 32386;
  return 0;
}

// 99991231 stands for an unknown birth date; 19010101 is let through the range rule 30897 only.
uint32_t validate_BIRTHDTE() {
  handler_report.severity = 0;
  // Comparison dates are written DD/MM/YYYY although the field holds YYYYMMDD. The flag is needed
  // below because 99991231 lies after the 1991 limit and would otherwise fail rule 30896.
  const bool unknown = field_date_is(BIRTHDTE, "31/12/9999");
  if (!field_is_ymd_date(BIRTHDTE) && !unknown && rule_reported(30895, SEVERITY_ERROR, "This field must contain a date in the format YYYYMMDD, or be 99991231 or 19010101.")) return 30895;
  // The limit itself fails: 19910731 passes, 19910801 is reported. 19010101 needs no exemption
  // here because it lies before the limit.
  if (!unknown && !(field_date_compare(BIRTHDTE, "01/08/1991") < 0) && rule_reported(30896, SEVERITY_ERROR, "If BIRTHDTE<>99991231 or <>19010101 then BIRTHDTE must be before 19910801.")) return 30896;
  // The lower limit is exclusive as well: 19160731 is reported, 19160801 passes.
  if (!unknown && !field_date_is(BIRTHDTE, "01/01/1901") && !(field_date_compare(BIRTHDTE, "31/07/1916") > 0) && rule_reported(30897, SEVERITY_ERROR, "If BIRTHDTE<>99991231 or <>19010101 then BIRTHDTE must be after 19160731.")) return 30897;
  return 0;
}

uint32_t validate_GENDER() { return listed_code_rule(GENDER, 30898, "This field must contain a valid code."); }

uint32_t validate_NATION() {
  handler_report.severity = 0;
  if ((!field_in_own_list(NATION) || field_is_one_of(NATION, NATION_EXCLUDED)) && rule_reported(30899, SEVERITY_ERROR, "This field must contain a valid code (see coding manual for all valid entries) with the exception of 5826, 6826, 7826 and 8826.")) return 30899;
  return 0;
}

uint32_t validate_ETHNIC() {
  handler_report.severity = 0;
  if (!field_in_own_list(ETHNIC) && rule_reported(30900, SEVERITY_ERROR, "This field must contain a valid code.")) return 30900;
  // Scotland is left out here and Northern Ireland in the next rule. With Scotland chosen, 13
  // passes and 14 is reported; with Northern Ireland it is the reverse; England and Wales bar
  // both.
  if ((country_chosen(COUNTRY_ENGLAND) || country_chosen(COUNTRY_WALES) || country_chosen(COUNTRY_NORTHERN_IRELAND)) && field_is(ETHNIC, "13") && rule_reported(30901, SEVERITY_ERROR, "If this institution is English, Welsh or Northern Irish then this field must not be 13.")) return 30901;
  if ((country_chosen(COUNTRY_ENGLAND) || country_chosen(COUNTRY_WALES) || country_chosen(COUNTRY_SCOTLAND)) && field_is(ETHNIC, "14") && rule_reported(30902, SEVERITY_ERROR, "If this institution is English, Welsh or Scottish then this field must not be 14.")) return 30902;
  return 0;
}

uint32_t validate_NATID1() {
  handler_report.severity = 0;
  if (!field_in_own_list(NATID1) && rule_reported(30903, SEVERITY_ERROR, "This field must contain a valid code.")) return 30903;
  if (country_chosen(COUNTRY_WALES) && field_is(NATID1, "X") && rule_reported(30904, SEVERITY_ERROR, "If this institution is Welsh then this field must not be X.")) return 30904;
  // Tested before the country rule 30906, so NATID1=X with NATID2=B gives 30905 here, or 30904
  // first when Wales is chosen.
  if (field_is_one_of(NATID2, NATID_UK) && field_is_one_of(NATID1, NATID_NONE) && rule_reported(30905, SEVERITY_ERROR, "If NATID2=B,E,I,O,S or W then this field must not be X,R or U.")) return 30905;
  if (english_scottish_or_northern_irish() && !field_is(NATID1, "X") && rule_reported(30906, SEVERITY_ERROR, "If this institution is English, Scottish or Northern Irish then this field must be X.")) return 30906;
  return 0;
}

// Rule 30908 tests the absence of the Wales flag: with no country switch it applies too.
uint32_t validate_NATID2() {
  handler_report.severity = 0;
  if (!field_in_own_list(NATID2) && rule_reported(30907, SEVERITY_ERROR, "This field must contain a valid code.")) return 30907;
  if (!country_chosen(COUNTRY_WALES) && !field_is(NATID2, "X") && rule_reported(30908, SEVERITY_ERROR, "If this institution is English, Scottish or Northern Irish then this field must be X.")) return 30908;
  // Wider than its counterpart 30905, as any NATID2 other than X fails. Without the Wales flag
  // such a value already fails 30908, so this test then matters only if 30908 went unreported.
  if (field_is_one_of(NATID1, NATID_NONE) && !field_is(NATID2, "X") && rule_reported(30909, SEVERITY_ERROR, "If NATID1=X, R or U then this field must be X.")) return 30909;
  return 0;
}

uint32_t validate_DISABLED() { return listed_code_rule(DISABLED, 30910, "This field must contain a valid code."); }
// clang-format on

}  // namespace person
