// Person record handlers of fields 11 to 23: the date of joining, previous
// employment, qualifications and subjects, the leaving date and destination,
// research and salary. Each handler tests its rules in the order below, one
// rule per line, and reports the first failing rule that was not named with -j.
#include "person_rules.h"

namespace person {

static constexpr CodeList FROM_EDUCATION = code_list("01", "21");
static constexpr CodeList NOT_FROM_EDUCATION = code_list(
    "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15", "99", "XX");
// HQHELD codes of qualifications that carry no subject.
static constexpr CodeList NO_SUBJECT = code_list("31", "32", "97", "98", "99", "XX");

// A subject code of the KLEM list, or XXXX for none.
static bool subject_or_none(Field field) {
  return field_in_list(field, &klem_codes) || field_is(field, "XXXX");
}

// LEDEST 01-15, 21-22, 31 or 99: a destination of someone who has left.
static bool has_left() {
  return numeric_in_range(LEDEST, 1, 15) || numeric_in_range(LEDEST, 21, 22) ||
         field_is(LEDEST, "31") || field_is(LEDEST, "99");
}

static bool outside_reporting_window(Field field) {
  return field_date_compare(field, "31/07/2005") < 0 || field_date_compare(field, "31/07/2007") > 0;
}

// UOA's list serves whole codes ("XXX") and two-character number codes; a
// number code is followed by a letter A to E or Z.
static bool unit_of_assessment_accepted() {
  const ValidEntryList *codes = &person_fields[UOA].valid_entries;
  if (field_in_list(UOA, codes)) return true;
  const char number[3] = {field_char(UOA, 1), field_char(UOA, 2), '\0'};
  const char letter = field_char(UOA, 3);
  return list_contains(codes, number) && ((letter >= 'A' && letter <= 'E') || letter == 'Z');
}

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// The order tests 30913 and 30928 compare the eight-digit texts as numbers, unparsed.
// clang-format off
uint32_t validate_DATEFHEI() {
  handler_report.severity = 0;
  const bool open_end = field_date_is(DATEFHEI, "31/12/9999");
  if (!field_is_ymd_date(DATEFHEI) && !open_end && rule_reported(30911, SEVERITY_ERROR, "This field must contain a date in the format YYYYMMDD, or be 99991231.")) return 30911;
  if (!open_end && !(field_date_compare(DATEFHEI, "01/08/2007") < 0) && rule_reported(30912, SEVERITY_ERROR, "If this field<>99991231 then the date in this field must be before or equal to 31st July of the reporting period.")) return 30912;
  if (!open_end && !field_date_is(BIRTHDTE, "31/12/9999") && !(field_unsigned(DATEFHEI) > field_unsigned(BIRTHDTE)) && rule_reported(30913, SEVERITY_ERROR, "If this field<>99991231 (and BIRTHDTE<>99991231) then the date in this field must be after the date returned in BIRTHDTE.")) return 30913;
  return 0;
}

uint32_t validate_PREVEMP() {
  handler_report.severity = 0;
  if (!field_in_own_list(PREVEMP) && rule_reported(30914, SEVERITY_ERROR, "This field must contain a valid code.")) return 30914;
  if (!field_is(PREVHEI, "XXXX") && !field_is_one_of(PREVEMP, FROM_EDUCATION) && rule_reported(30934, SEVERITY_ERROR, "If PREVHEI<>XXXX then this field must be 01 or 21.")) return 30934;
  return 0;
}

uint32_t validate_PREVHEI() {
  handler_report.severity = 0;
  if (!field_in_own_list(PREVHEI) && !field_is(PREVHEI, "XXXX") && !field_is(PREVHEI, "4001") && rule_reported(30915, SEVERITY_ERROR, "This field must contain a valid code or XXXX or 4001 (see coding manual for all valid entries).")) return 30915;
  if (field_is_one_of(PREVEMP, NOT_FROM_EDUCATION) && !field_is(PREVHEI, "XXXX") && rule_reported(30935, SEVERITY_ERROR, "If PREVEMP = 02-15, 99 or XX then this field must be XXXX.")) return 30935;
  return 0;
}

uint32_t validate_HQHELD() { return listed_code_rule(HQHELD, 30916, "This field must contain a valid code."); }

uint32_t validate_ACCDIS1() {
  handler_report.severity = 0;
  if (!subject_or_none(ACCDIS1) && rule_reported(30917, SEVERITY_ERROR, "This field must contain a valid KLEM code or XXXX.")) return 30917;
  if (field_is_one_of(HQHELD, NO_SUBJECT) && !field_is(ACCDIS1, "XXXX") && rule_reported(30918, SEVERITY_ERROR, "If HQHELD is 31,32,97,98,99 or XX then this field must be XXXX.")) return 30918;
  return 0;
}

uint32_t validate_ACCDIS2() {
  handler_report.severity = 0;
  if (!subject_or_none(ACCDIS2) && rule_reported(30919, SEVERITY_ERROR, "This field must contain a valid KLEM code or XXXX.")) return 30919;
  if (field_is(ACCDIS1, "XXXX") && !field_is(ACCDIS2, "XXXX") && rule_reported(30920, SEVERITY_ERROR, "If ACCDIS1=XXXX then this field must be XXXX.")) return 30920;
  if (field_is_one_of(HQHELD, NO_SUBJECT) && !field_is(ACCDIS2, "XXXX") && rule_reported(30921, SEVERITY_ERROR, "If HQHELD is 31,32,97,98,99 or XX then this field must be XXXX.")) return 30921;
  return 0;
}

uint32_t validate_REGBODY() { return listed_code_rule(REGBODY, 30922, "This field must contain a valid code."); }

uint32_t validate_ABLWELSH() {
  handler_report.severity = 0;
  if (!field_in_own_list(ABLWELSH) && rule_reported(30923, SEVERITY_ERROR, "This field must contain a valid code.")) return 30923;
  if (english_scottish_or_northern_irish() && !field_is(ABLWELSH, "X") && rule_reported(30924, SEVERITY_ERROR, "If this institution is English, Scottish or Nothern Irish then this field must be X.")) return 30924;
  return 0;
}

uint32_t validate_DATELEFT() {
  handler_report.severity = 0;
  const bool open_end = field_date_is(DATELEFT, "31/12/9999");
  if (!field_is_ymd_date(DATELEFT) && rule_reported(30925, SEVERITY_ERROR, "This field must contain a date in the format YYYYMMDD.")) return 30925;
  if (outside_reporting_window(DATELEFT) && !open_end && rule_reported(30926, SEVERITY_ERROR, "This field must contain a valid date between 20050731 and 20070731 (inclusive) or 99991231")) return 30926;
  if (has_left() && open_end && rule_reported(30927, SEVERITY_ERROR, "If LEDEST=01-15, 21,22,31 or 99 then this field must not be 99991231.")) return 30927;
  if (!open_end && !field_date_is(DATEFHEI, "31/12/9999") && field_unsigned(DATELEFT) < field_unsigned(DATEFHEI) && rule_reported(30928, SEVERITY_ERROR, "If this field <> 99991231 (and DATEFHEI<>99991231) then the date in this field must be equal to or after the date returned in DATEFHEI.")) return 30928;
  return 0;
}

uint32_t validate_LEDEST() { return listed_code_rule(LEDEST, 30929, "This field must contain a valid code."); }

uint32_t validate_RESACT() { return listed_code_rule(RESACT, 30930, "This field must contain a valid code."); }

uint32_t validate_UOA() {
  handler_report.severity = 0;
  if (!unit_of_assessment_accepted() && rule_reported(30931, SEVERITY_ERROR, "This field must contain a valid code consisting of a two-digit number (in the range 01-11 or 13-69 or 99) or XXX. A numerical code should be followed by a letter in the range A-E or Z.")) return 30931;
  if (numeric_in_range(RESACT, 1, 2) && field_is(UOA, "XXX") && rule_reported(30932, SEVERITY_ERROR, "If RESACT=1 or 2 then this field must not be XXX.")) return 30932;
  return 0;
}

uint32_t validate_TOTSAL() {
  handler_report.severity = 0;
  if (!field_is(TOTSAL, "9999999") && rule_reported(30933, SEVERITY_ERROR, "This field must contain 9999999.")) return 30933;
  return 0;
}
// clang-format on

}  // namespace person
