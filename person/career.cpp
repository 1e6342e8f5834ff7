// Person record handlers of fields 11 to 23: the date of joining, previous
// employment, qualifications and subjects, the leaving date and destination,
// research and salary. Each handler tests its rules in the order below and
// returns the first failing rule that was not named with -j.
#include "person_rules.h"

namespace person {

static const char OPEN_END[] = "31/12/9999";

uint32_t validate_DATEFHEI() {
  run_state.severity = 0;
  bool open_end = field_date_is(DATEFHEI, OPEN_END);
  if (!field_is_ymd_date(DATEFHEI) && !open_end &&
      reported(30911, "This field must contain a date in the format YYYYMMDD, or be 99991231."))
    return 30911;
  if (!open_end && !(field_date_compare(DATEFHEI, "01/08/2007") < 0) &&
      reported(30912,
               "If this field<>99991231 then the date in this field must be before or "
               "equal to 31st July of the reporting period."))
    return 30912;
  // The order tests compare the eight-digit texts as numbers, unparsed.
  if (!open_end && !field_date_is(BIRTHDTE, OPEN_END) &&
      !(field_unsigned(DATEFHEI) > field_unsigned(BIRTHDTE)) &&
      reported(30913,
               "If this field<>99991231 (and BIRTHDTE<>99991231) then the date in this "
               "field must be after the date returned in BIRTHDTE."))
    return 30913;
  return 0;
}

uint32_t validate_PREVEMP() {
  static const char *const from_education[] = {"01", "21", nullptr};
  run_state.severity = 0;
  if (!field_in_own_list(PREVEMP) && reported(30914, VALID_CODE)) return 30914;
  if (!field_is(PREVHEI, "XXXX") && !field_is_one_of(PREVEMP, from_education) &&
      reported(30934, "If PREVHEI<>XXXX then this field must be 01 or 21."))
    return 30934;
  return 0;
}

uint32_t validate_PREVHEI() {
  static const char *const not_from_education[] = {"02", "03", "04", "05", "06",   "07",
                                                   "08", "09", "10", "11", "12",   "13",
                                                   "14", "15", "99", "XX", nullptr};
  run_state.severity = 0;
  if (!field_in_own_list(PREVHEI) && !field_is(PREVHEI, "XXXX") && !field_is(PREVHEI, "4001") &&
      reported(30915,
               "This field must contain a valid code or XXXX or 4001 (see coding manual "
               "for all valid entries)."))
    return 30915;
  if (field_is_one_of(PREVEMP, not_from_education) && !field_is(PREVHEI, "XXXX") &&
      reported(30935, "If PREVEMP = 02-15, 99 or XX then this field must be XXXX."))
    return 30935;
  return 0;
}

uint32_t validate_HQHELD() {
  return own_code_rule(HQHELD, 30916);
}

// HQHELD codes of qualifications that carry no subject.
static const char *const NO_SUBJECT[] = {"31", "32", "97", "98", "99", "XX", nullptr};

static bool subject_code_or_none(Field field) {
  return list_contains(&klem_codes, field_value(field)) || field_is(field, "XXXX");
}

uint32_t validate_ACCDIS1() {
  run_state.severity = 0;
  if (!subject_code_or_none(ACCDIS1) &&
      reported(30917, "This field must contain a valid KLEM code or XXXX."))
    return 30917;
  if (field_is_one_of(HQHELD, NO_SUBJECT) && !field_is(ACCDIS1, "XXXX") &&
      reported(30918, "If HQHELD is 31,32,97,98,99 or XX then this field must be XXXX."))
    return 30918;
  return 0;
}

uint32_t validate_ACCDIS2() {
  run_state.severity = 0;
  if (!subject_code_or_none(ACCDIS2) &&
      reported(30919, "This field must contain a valid KLEM code or XXXX."))
    return 30919;
  if (field_is(ACCDIS1, "XXXX") && !field_is(ACCDIS2, "XXXX") &&
      reported(30920, "If ACCDIS1=XXXX then this field must be XXXX."))
    return 30920;
  if (field_is_one_of(HQHELD, NO_SUBJECT) && !field_is(ACCDIS2, "XXXX") &&
      reported(30921, "If HQHELD is 31,32,97,98,99 or XX then this field must be XXXX."))
    return 30921;
  return 0;
}

uint32_t validate_REGBODY() {
  return own_code_rule(REGBODY, 30922);
}

uint32_t validate_ABLWELSH() {
  bool outside_wales = institution_in(COUNTRY_ENGLAND) || institution_in(COUNTRY_SCOTLAND) ||
                       institution_in(COUNTRY_NORTHERN_IRELAND);
  run_state.severity = 0;
  if (!field_in_own_list(ABLWELSH) && reported(30923, VALID_CODE)) return 30923;
  if (outside_wales && !field_is(ABLWELSH, "X") &&
      reported(30924,
               "If this institution is English, Scottish or Nothern Irish then this field "
               "must be X."))
    return 30924;
  return 0;
}

// LEDEST codes of a person who has left.
static bool destination_known() {
  return numeric_in_range(LEDEST, 1, 15) || numeric_in_range(LEDEST, 21, 22) ||
         field_is(LEDEST, "31") || field_is(LEDEST, "99");
}

uint32_t validate_DATELEFT() {
  run_state.severity = 0;
  bool open_end = field_date_is(DATELEFT, OPEN_END);
  if (!field_is_ymd_date(DATELEFT) &&
      reported(30925, "This field must contain a date in the format YYYYMMDD."))
    return 30925;
  bool outside_period = field_date_compare(DATELEFT, "31/07/2005") < 0 ||
                        field_date_compare(DATELEFT, "31/07/2007") > 0;
  if (outside_period && !open_end &&
      reported(30926,
               "This field must contain a valid date between 20050731 and 20070731 "
               "(inclusive) or 99991231"))
    return 30926;
  if (destination_known() && open_end &&
      reported(30927, "If LEDEST=01-15, 21,22,31 or 99 then this field must not be 99991231."))
    return 30927;
  // The order test compares the eight-digit texts as numbers, unparsed.
  if (!open_end && !field_date_is(DATEFHEI, OPEN_END) &&
      field_unsigned(DATELEFT) < field_unsigned(DATEFHEI) &&
      reported(30928,
               "If this field <> 99991231 (and DATEFHEI<>99991231) then the date in this "
               "field must be equal to or after the date returned in DATEFHEI."))
    return 30928;
  return 0;
}

uint32_t validate_LEDEST() {
  return own_code_rule(LEDEST, 30929);
}

uint32_t validate_RESACT() {
  return own_code_rule(RESACT, 30930);
}

// UOA's list holds whole codes ("XXX") and two-character number codes; a
// number code is followed by a letter A to E or Z.
static bool unit_of_assessment_accepted() {
  const ValidEntryList *codes = &person_fields[UOA].valid_entries;
  if (list_contains(codes, field_value(UOA))) return true;
  const char number[3] = {field_char(UOA, 1), field_char(UOA, 2), '\0'};
  char letter = field_char(UOA, 3);
  return list_contains(codes, number) && ((letter >= 'A' && letter <= 'E') || letter == 'Z');
}

uint32_t validate_UOA() {
  run_state.severity = 0;
  if (!unit_of_assessment_accepted() &&
      reported(30931,
               "This field must contain a valid code consisting of a two-digit number (in "
               "the range 01-11 or 13-69 or 99) or XXX. A numerical code should be followed "
               "by a letter in the range A-E or Z."))
    return 30931;
  if (numeric_in_range(RESACT, 1, 2) && field_is(UOA, "XXX") &&
      reported(30932, "If RESACT=1 or 2 then this field must not be XXX."))
    return 30932;
  return 0;
}

uint32_t validate_TOTSAL() {
  run_state.severity = 0;
  if (!field_is(TOTSAL, "9999999") && reported(30933, "This field must contain 9999999."))
    return 30933;
  return 0;
}

}  // namespace person
