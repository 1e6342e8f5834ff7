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
  Rules<DATEFHEI> rules;
  const bool open_end = field_date_is(DATEFHEI, "31/12/9999");
  if (!field_is_ymd_date(DATEFHEI) && !open_end && rules.fail<R30911>()) return rules.failed();
  if (!open_end && !(field_date_compare(DATEFHEI, "01/08/2007") < 0) && rules.fail<R30912>()) return rules.failed();
  if (!open_end && !field_date_is(BIRTHDTE, "31/12/9999") && !(field_unsigned(DATEFHEI) > field_unsigned(BIRTHDTE)) && rules.fail<R30913>()) return rules.failed();
  return 0;
}

uint32_t validate_PREVEMP() {
  Rules<PREVEMP> rules;
  if (!field_in_own_list(PREVEMP) && rules.fail<R30914>()) return rules.failed();
  if (!field_is(PREVHEI, "XXXX") && !field_is_one_of(PREVEMP, FROM_EDUCATION) && rules.fail<R30934>()) return rules.failed();
  return 0;
}

uint32_t validate_PREVHEI() {
  Rules<PREVHEI> rules;
  if (!field_in_own_list(PREVHEI) && !field_is(PREVHEI, "XXXX") && !field_is(PREVHEI, "4001") && rules.fail<R30915>()) return rules.failed();
  if (field_is_one_of(PREVEMP, NOT_FROM_EDUCATION) && !field_is(PREVHEI, "XXXX") && rules.fail<R30935>()) return rules.failed();
  return 0;
}

uint32_t validate_HQHELD() { return listed_code_rule<HQHELD, R30916>(); }

uint32_t validate_ACCDIS1() {
  Rules<ACCDIS1> rules;
  if (!subject_or_none(ACCDIS1) && rules.fail<R30917>()) return rules.failed();
  if (field_is_one_of(HQHELD, NO_SUBJECT) && !field_is(ACCDIS1, "XXXX") && rules.fail<R30918>()) return rules.failed();
  return 0;
}

uint32_t validate_ACCDIS2() {
  Rules<ACCDIS2> rules;
  if (!subject_or_none(ACCDIS2) && rules.fail<R30919>()) return rules.failed();
  if (field_is(ACCDIS1, "XXXX") && !field_is(ACCDIS2, "XXXX") && rules.fail<R30920>()) return rules.failed();
  if (field_is_one_of(HQHELD, NO_SUBJECT) && !field_is(ACCDIS2, "XXXX") && rules.fail<R30921>()) return rules.failed();
  return 0;
}

uint32_t validate_REGBODY() { return listed_code_rule<REGBODY, R30922>(); }

uint32_t validate_ABLWELSH() {
  Rules<ABLWELSH> rules;
  if (!field_in_own_list(ABLWELSH) && rules.fail<R30923>()) return rules.failed();
  if (english_scottish_or_northern_irish() && !field_is(ABLWELSH, "X") && rules.fail<R30924>()) return rules.failed();
  return 0;
}

uint32_t validate_DATELEFT() {
  Rules<DATELEFT> rules;
  const bool open_end = field_date_is(DATELEFT, "31/12/9999");
  if (!field_is_ymd_date(DATELEFT) && rules.fail<R30925>()) return rules.failed();
  if (outside_reporting_window(DATELEFT) && !open_end && rules.fail<R30926>()) return rules.failed();
  if (has_left() && open_end && rules.fail<R30927>()) return rules.failed();
  if (!open_end && !field_date_is(DATEFHEI, "31/12/9999") && field_unsigned(DATELEFT) < field_unsigned(DATEFHEI) && rules.fail<R30928>()) return rules.failed();
  return 0;
}

uint32_t validate_LEDEST() { return listed_code_rule<LEDEST, R30929>(); }

uint32_t validate_RESACT() { return listed_code_rule<RESACT, R30930>(); }

uint32_t validate_UOA() {
  Rules<UOA> rules;
  if (!unit_of_assessment_accepted() && rules.fail<R30931>()) return rules.failed();
  if (numeric_in_range(RESACT, 1, 2) && field_is(UOA, "XXX") && rules.fail<R30932>()) return rules.failed();
  return 0;
}

uint32_t validate_TOTSAL() {
  Rules<TOTSAL> rules;
  if (!field_is(TOTSAL, "9999999") && rules.fail<R30933>()) return rules.failed();
  return 0;
}
// clang-format on

}  // namespace person
