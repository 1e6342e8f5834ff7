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
  // One "2A" in whichever position is enough, and the test stops at the first match.
  return field_is(ACT1, "2A") || field_is(ACT2, "2A") || field_is(ACT3, "2A");
}

// Every activity is one of the set (an empty one is not).
static bool every_activity_in_set() {
  // "2A" is left out of the set, so this fact and the 2A fact cannot both hold for one line. They
  // are not opposites: an empty activity, or another code outside the set, makes both false, and
  // then neither group of rules applies.
  static constexpr CodeList activity_set =
      code_list("1", "2B", "3A", "3B", "3C", "4A", "4B", "5", "6", "7", "8", "9", "XX");
  return field_is_one_of(ACT1, activity_set) && field_is_one_of(ACT2, activity_set) &&
         field_is_one_of(ACT3, activity_set);
}

// Goes through line_fact so that the three handlers share one answer. The function passed must
// depend on the held line alone, and its key must belong to it alone, or a handler would get the
// answer to another question.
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
  // C23 to C33 are therefore valid points only when Wales is not the chosen country.
  const uint32_t c_high = country_chosen(COUNTRY_WALES) ? 22 : 33;
  const PointRange ranges[] = {{'I', 4, 4}, {'I', 6, 92}, {'F', 1, 51}, {'C', 1, c_high}};
  const char *value = field_value(SPOINT);
  // Must come before the arithmetic: it proves that the value is one letter and exactly two
  // digits, so value[1] and value[2] can be read as digits.
  if (!matches_pattern("Cnn", value)) return false;
  // For "C23" this gives 2 * 10 + 3 = 23, inside 1 to 33 but outside 1 to 22.
  uint32_t digits = (uint32_t)(value[1] - '0') * 10 + (uint32_t)(value[2] - '0');
  // The pattern also lets through lower-case and other letters; they match no row and end as
  // false.
  for (const PointRange &range : ranges)
    if (value[0] == range.letter && digits >= range.low && digits <= range.high) return true;
  return false;
}

// SALREF's first seven characters against a seven-digit literal, by
// character code as strcmp orders them: the numeric order for seven digits.
static int salref_compare(const char *literal) {
  // Unsigned bytes keep a character of 0x80 or above sorting after the digits instead of turning
  // negative.
  const unsigned char *text = (const unsigned char *)field_text(SALREF);
  const unsigned char *other = (const unsigned char *)literal;
  // The literal's end needs no test of its own: a NUL there cannot equal a text character that is
  // not NUL, so the loop stops.
  for (; *text != '\0' && *text == *other; ++text, ++other) {
  }
  return (int)*text - (int)*other;
}

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// clang-format off
uint32_t validate_TERMS() {
  Rules<TERMS> rules;
  if (!field_in_own_list(TERMS) && rules.fail<R30952>()) return rules.failed();
  if (field_is(RECID, "06126") && !field_is(TERMS, "3") && rules.fail<R30953>()) return rules.failed();
  return 0;
}

uint32_t validate_MOEMP() {
  Rules<MOEMP> rules;
  if (!field_in_own_list(MOEMP) && rules.fail<R30954>()) return rules.failed();
  if (field_is(TERMS, "3") && !numeric_in_range(MOEMP, 3, 5) && rules.fail<R30955>()) return rules.failed();
  return 0;
}

uint32_t validate_ACEMPFUN() {
  Rules<ACEMPFUN> rules;
  if (!field_in_own_list(ACEMPFUN) && rules.fail<R30956>()) return rules.failed();
  if (is_2a_contract() && !field_is(TERMS, "3") && field_is(ACEMPFUN, "X") && rules.fail<R30957>()) return rules.failed();
  if (all_activities_in_set() && !field_is(ACEMPFUN, "X") && rules.fail<R31012>()) return rules.failed();
  return 0;
}

uint32_t validate_CONFTE() {
  Rules<CONFTE> rules;
  if (!decimal_percentage(0) && rules.fail<R30958>()) return rules.failed();
  if (field_unsigned(ENDCON) > 20060731 && !field_is(ENDCON, "99991231") && field_is(CONFTE, "000.0") && rules.fail<R30959>()) return rules.failed();
  if (field_is(ENDCON, "99991231") && field_is(CONFTE, "000.0") && rules.fail<R30960>()) return rules.failed();
  if (field_unsigned(ENDCON) <= 20060731 && !field_is(CONFTE, "000.0") && rules.fail<R30961>()) return rules.failed();
  return 0;
}

uint32_t validate_TCHWLH() {
  Rules<TCHWLH> rules;
  if (!field_in_own_list(TCHWLH) && rules.fail<R30962>()) return rules.failed();
  if (is_2a_contract() && !field_is(TERMS, "3") && country_chosen(COUNTRY_WALES) && field_is(TCHWLH, "X") && rules.fail<R30963>()) return rules.failed();
  if (english_scottish_or_northern_irish() && !field_is(TCHWLH, "X") && rules.fail<R30964>()) return rules.failed();
  if (all_activities_in_set() && !field_is(TCHWLH, "X") && rules.fail<R31013>()) return rules.failed();
  return 0;
}

uint32_t validate_GRADE() {
  Rules<GRADE> rules;
  if (!field_in_own_list(GRADE) && rules.fail<R30965>()) return rules.failed();
  if (is_2a_contract() && !field_is(TERMS, "3") && field_is(GRADE, "XX") && rules.fail<R30966>()) return rules.failed();
  if (all_activities_in_set() && !field_is(GRADE, "XX") && rules.fail<R31006>()) return rules.failed();
  return 0;
}

uint32_t validate_SMPH() {
  Rules<SMPH> rules;
  if (!field_in_own_list(SMPH) && rules.fail<R30967>()) return rules.failed();
  if (!field_is(TERMS, "3") && field_is(SMPH, "X") && rules.fail<R31007>()) return rules.failed();
  if (field_is(TERMS, "3") && !field_is(SMPH, "X") && rules.fail<R31014>()) return rules.failed();
  return 0;
}

uint32_t validate_SOBS() {
  Rules<SOBS> rules;
  if (!field_in_own_list(SOBS) && rules.fail<R30968>()) return rules.failed();
  if (!field_is(TERMS, "3") && field_is(SOBS, "XX") && rules.fail<R31008>()) return rules.failed();
  return 0;
}

uint32_t validate_PSCAG() {
  Rules<PSCAG> rules;
  if (!decimal_percentage(0) && !field_is(PSCAG, "XXXXX") && rules.fail<R30969>()) return rules.failed();
  if (field_is(SOBS, "01") && (!field_is(SSOBS, "01") || !field_is(PSCAG, "100.0")) && rules.fail<R30970>()) return rules.failed();
  if (!field_is(SOBS, "01") && field_is(PSCAG, "100.0") && rules.fail<R30971>()) return rules.failed();
  if (!field_is(TERMS, "3") && field_is(PSCAG, "XXXXX") && rules.fail<R31009>()) return rules.failed();
  return 0;
}

uint32_t validate_SSOBS() {
  Rules<SSOBS> rules;
  if (!field_in_own_list(SSOBS) && rules.fail<R30972>()) return rules.failed();
  if (field_is(SOBS, "01") && !field_is(SSOBS, "01") && rules.fail<R30973>()) return rules.failed();
  if (!field_is(TERMS, "3") && field_is(SSOBS, "XX") && rules.fail<R31010>()) return rules.failed();
  return 0;
}

uint32_t validate_SPOINT() {
  Rules<SPOINT> rules;
  if (!valid_point_code() && !field_is(SPOINT, "XXX") && rules.fail<R30974>()) return rules.failed();
  if (!field_is(SALREF, "XXXXXXX") && !field_is(SPOINT, "XXX") && rules.fail<R31015>()) return rules.failed();
  return 0;
}

uint32_t validate_SALREF() {
  Rules<SALREF> rules;
  if (!field_is(SALREF, "XXXXXXX") && !(numeric_in_range(SALREF, 0, 9999999) && field_char(SALREF, 1) == '0') && rules.fail<R30975>()) return rules.failed();
  if (!field_is(SALREF, "XXXXXXX") && salref_compare("0300000") > 0 && rules.fail<R30976>()) return rules.failed();
  if (field_is(SALREF, "0000000") && rules.fail<R30977>()) return rules.failed();
  if (!field_is(SPOINT, "XXX") && !field_is(SALREF, "XXXXXXX") && rules.fail<R31021>()) return rules.failed();
  if (salref_compare("0001000") < 0 && rules.fail<R31022>()) return rules.failed();
  return 0;
}
// clang-format on

}  // namespace contract
