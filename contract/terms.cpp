// Contract record handlers of the employment terms and the salary: TERMS to
// SALREF. Many rules tie a field to TERMS, to the three activities, to the
// contract end date or to the institution's country. Each handler tests its
// rules in the order below, one rule per line, and reports the first failing
// rule that was not named with -j.

#include "contract_rules.h"

namespace contract {


// What the rules of ACEMPFUN, TCHWLH and GRADE ask of the three activities,
// worked out once for the line that the run driver holds.
enum ActivityFact { FACT_2A_CONTRACT, FACT_ACTIVITIES_IN_SET };

// At least one of the three activities is "2A".
static bool any_activity_2a() {
  return field_is(ACT1, "2A") || field_is(ACT2, "2A") || field_is(ACT3, "2A");
}

// Every activity is one of the set (an empty one is not).
static bool every_activity_in_set() {
  static constexpr CodeList activity_set =
      code_list("1", "2B", "3A", "3B", "3C", "4A", "4B", "5", "6", "7", "8", "9", "XX");
  return field_is_one_of(ACT1, activity_set) && field_is_one_of(ACT2, activity_set) &&
         field_is_one_of(ACT3, activity_set);
}

static bool is_2a_contract() {
  return line_fact(FACT_2A_CONTRACT, any_activity_2a);
}

static bool all_activities_in_set() {
  return line_fact(FACT_ACTIVITIES_IN_SET, every_activity_in_set);
}

// A salary point: a letter and two digits within the letter's range. The C
// scale is shorter for a Welsh institution.
static bool valid_point_code() {
  struct PointRange {
    char letter;
    uint32_t low, high;
  };
  const uint32_t c_high = country_chosen(COUNTRY_WALES) ? 22 : 33;
  const PointRange ranges[] = {{'I', 4, 4}, {'I', 6, 92}, {'F', 1, 51}, {'C', 1, c_high}};
  const char *value = field_value(SPOINT);
  if (!matches_pattern("Cnn", value)) return false;
  uint32_t digits = (uint32_t)(value[1] - '0') * 10 + (uint32_t)(value[2] - '0');
  for (const PointRange &range : ranges)
    if (value[0] == range.letter && digits >= range.low && digits <= range.high) return true;
  return false;
}

// SALREF's first seven characters against a seven-digit literal, by
// character code as strcmp orders them: the numeric order for seven digits.
static int salref_compare(const char *literal) {
  const unsigned char *text = (const unsigned char *)field_text(SALREF);
  const unsigned char *other = (const unsigned char *)literal;
  for (; *text != '\0' && *text == *other; ++text, ++other) {
  }
  return (int)*text - (int)*other;
}

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// clang-format off
uint32_t validate_TERMS() {
  handler_report.severity = 0;
  if (!field_in_own_list(TERMS) && rule_reported(30952, SEVERITY_ERROR, "This field must contain a valid code.")) return 30952;
  if (field_is(RECID, "06126") && !field_is(TERMS, "3") && rule_reported(30953, SEVERITY_ERROR, "If RECID=06126 then this field must be 3.")) return 30953;
  return 0;
}

uint32_t validate_MOEMP() {
  handler_report.severity = 0;
  if (!field_in_own_list(MOEMP) && rule_reported(30954, SEVERITY_ERROR, "This field must contain a valid code.")) return 30954;
  if (field_is(TERMS, "3") && !numeric_in_range(MOEMP, 3, 5) && rule_reported(30955, SEVERITY_ERROR, "If TERMS=3 then this field must be 3,4 or 5.")) return 30955;
  return 0;
}

uint32_t validate_ACEMPFUN() {
  handler_report.severity = 0;
  if (!field_in_own_list(ACEMPFUN) && rule_reported(30956, SEVERITY_ERROR, "This field must contain a valid code.")) return 30956;
  if (is_2a_contract() && !field_is(TERMS, "3") && field_is(ACEMPFUN, "X") && rule_reported(30957, SEVERITY_ERROR, "If ((ACT1 or ACT2 or ACT3 =2A) and TERMS<>3) for this contract then this field must not be X.")) return 30957;
  if (all_activities_in_set() && !field_is(ACEMPFUN, "X") && rule_reported(31012, SEVERITY_ERROR, "If (ACT1 and ACT2 and ACT3 = 1, 2B, 3A, 3B, 3C, 4A, 4B, 5, 6, 7, 8, 9 or XX) for this contract then this field must be X")) return 31012;
  return 0;
}

uint32_t validate_CONFTE() {
  handler_report.severity = 0;
  if (!decimal_percentage(0) && rule_reported(30958, SEVERITY_ERROR, "This field must contain a valid code.")) return 30958;
  if (field_unsigned(ENDCON) > 20060731 && !field_is(ENDCON, "99991231") && field_is(CONFTE, "000.0") && rule_reported(30959, SEVERITY_ERROR, "If ENDCON>20060731 for this contract then this field must not be 000.0")) return 30959;
  if (field_is(ENDCON, "99991231") && field_is(CONFTE, "000.0") && rule_reported(30960, SEVERITY_ERROR, "If ENDCON=99991231 for this contract then this field must not be 000.0")) return 30960;
  if (field_unsigned(ENDCON) <= 20060731 && !field_is(CONFTE, "000.0") && rule_reported(30961, SEVERITY_ERROR, "If ENDCON<=20060731 for this contract then this field must be 000.0")) return 30961;
  return 0;
}

uint32_t validate_TCHWLH() {
  handler_report.severity = 0;
  if (!field_in_own_list(TCHWLH) && rule_reported(30962, SEVERITY_ERROR, "This field must contain a valid code.")) return 30962;
  if (is_2a_contract() && !field_is(TERMS, "3") && country_chosen(COUNTRY_WALES) && field_is(TCHWLH, "X") && rule_reported(30963, SEVERITY_ERROR, "If ((ACT1 or ACT2 or ACT3 =2A) and TERMS<>3) for this contract  and the institution is Welsh then this field must not be X.")) return 30963;
  if (english_scottish_or_northern_irish() && !field_is(TCHWLH, "X") && rule_reported(30964, SEVERITY_ERROR, "If this institution is English, Scottish or Northern Irish then this field must be X.")) return 30964;
  if (all_activities_in_set() && !field_is(TCHWLH, "X") && rule_reported(31013, SEVERITY_ERROR, "If (ACT1 and ACT2 and ACT3 = 1, 2B, 3A, 3B, 3C, 4A, 4B, 5, 6, 7, 8, 9 or XX) for this contract then this field must be X")) return 31013;
  return 0;
}

uint32_t validate_GRADE() {
  handler_report.severity = 0;
  if (!field_in_own_list(GRADE) && rule_reported(30965, SEVERITY_ERROR, "This field must contain a valid code.")) return 30965;
  if (is_2a_contract() && !field_is(TERMS, "3") && field_is(GRADE, "XX") && rule_reported(30966, SEVERITY_ERROR, "If ((ACT1 or ACT2 or ACT3 =2A) and TERMS<>3) for this contract then this field must not be XX.")) return 30966;
  if (all_activities_in_set() && !field_is(GRADE, "XX") && rule_reported(31006, SEVERITY_ERROR, "If (ACT1 and ACT2 and ACT3 = 1, 2B, 3A, 3B, 3C, 4A, 4B, 5, 6, 7, 8, 9 or XX) for this contract then this field must be XX.")) return 31006;
  return 0;
}

uint32_t validate_SMPH() {
  handler_report.severity = 0;
  if (!field_in_own_list(SMPH) && rule_reported(30967, SEVERITY_ERROR, "This field must contain a valid code.")) return 30967;
  if (!field_is(TERMS, "3") && field_is(SMPH, "X") && rule_reported(31007, SEVERITY_ERROR, "If TERMS<>3 for this contract then this field must not be X.")) return 31007;
  if (field_is(TERMS, "3") && !field_is(SMPH, "X") && rule_reported(31014, SEVERITY_ERROR, "If TERMS=3 for this contract then this field must be X")) return 31014;
  return 0;
}

uint32_t validate_SOBS() {
  handler_report.severity = 0;
  if (!field_in_own_list(SOBS) && rule_reported(30968, SEVERITY_ERROR, "This field must contain a valid code.")) return 30968;
  if (!field_is(TERMS, "3") && field_is(SOBS, "XX") && rule_reported(31008, SEVERITY_ERROR, "If TERMS<>3 for this contract then this field must not be XX.")) return 31008;
  return 0;
}

uint32_t validate_PSCAG() {
  handler_report.severity = 0;
  if (!decimal_percentage(0) && !field_is(PSCAG, "XXXXX") && rule_reported(30969, SEVERITY_ERROR, "'This field must be a 5 character code with one decimal place in the format nnn.n in the range 000.0 to 100.0")) return 30969;
  if (field_is(SOBS, "01") && (!field_is(SSOBS, "01") || !field_is(PSCAG, "100.0")) && rule_reported(30970, SEVERITY_ERROR, "If SOBS=01 then SSOBS must be 01 and this field must be 100.0.")) return 30970;
  if (!field_is(SOBS, "01") && field_is(PSCAG, "100.0") && rule_reported(30971, SEVERITY_ERROR, "If SOBS <> 01 then this field must be <> 100.0")) return 30971;
  if (!field_is(TERMS, "3") && field_is(PSCAG, "XXXXX") && rule_reported(31009, SEVERITY_ERROR, "If TERMS<>3 for this contract then this field must not be XXXXX.")) return 31009;
  return 0;
}

uint32_t validate_SSOBS() {
  handler_report.severity = 0;
  if (!field_in_own_list(SSOBS) && rule_reported(30972, SEVERITY_ERROR, "This field must contain a valid code.")) return 30972;
  if (field_is(SOBS, "01") && !field_is(SSOBS, "01") && rule_reported(30973, SEVERITY_ERROR, "If SOBS = 01 then this field must be 01")) return 30973;
  if (!field_is(TERMS, "3") && field_is(SSOBS, "XX") && rule_reported(31010, SEVERITY_ERROR, "If TERMS<>3 for this contract then this field must not be XX.")) return 31010;
  return 0;
}

uint32_t validate_SPOINT() {
  handler_report.severity = 0;
  if (!valid_point_code() && !field_is(SPOINT, "XXX") && rule_reported(30974, SEVERITY_ERROR, "This field must contain a valid code.")) return 30974;
  if (!field_is(SALREF, "XXXXXXX") && !field_is(SPOINT, "XXX") && rule_reported(31015, SEVERITY_ERROR, "If SALREF<>XXXXXXX for this contract then this field must be XXX")) return 31015;
  return 0;
}

uint32_t validate_SALREF() {
  handler_report.severity = 0;
  if (!field_is(SALREF, "XXXXXXX") && !(numeric_in_range(SALREF, 0, 9999999) && field_char(SALREF, 1) == '0') && rule_reported(30975, SEVERITY_ERROR, "This field must contain a whole number left-padded with zeroes or XXXXXXX.")) return 30975;
  if (!field_is(SALREF, "XXXXXXX") && salref_compare("0300000") > 0 && rule_reported(30976, SEVERITY_ERROR, "If this field <> XXXXXXX then this field must not be greater than 0300000.")) return 30976;
  if (field_is(SALREF, "0000000") && rule_reported(30977, SEVERITY_ERROR, "This field must NOT be 0000000")) return 30977;
  if (!field_is(SPOINT, "XXX") && !field_is(SALREF, "XXXXXXX") && rule_reported(31021, SEVERITY_ERROR, "If SPOINT<>XXX for this contract then this field must be XXXXXXX")) return 31021;
  if (salref_compare("0001000") < 0 && rule_reported(31022, SEVERITY_WARNING, "If this field is <0001000 is the annual full-time equivalent salary being returned?")) return 31022;
  return 0;
}
// clang-format on

}  // namespace contract
