// Person record handlers of fields 1 to 10: the record and institution
// identifiers, the staff identifier, the birth date and the personal
// characteristics. Each handler tests its rules in the order below, one rule
// per line, and reports the first failing rule that was not named with -j.
#include "person_rules.h"

namespace person {

// Rejected by rule 30899 whether or not the field's own list holds them.
static constexpr CodeList NATION_EXCLUDED = code_list("5826", "6826", "7826", "8826");
static constexpr CodeList NATID_UK = code_list("B", "E", "I", "O", "S", "W");
// Used in both directions: rule 30905 bars these codes in NATID1 beside a NATID_UK code in NATID2,
// and rule 30909 makes them in NATID1 force X in NATID2.
static constexpr CodeList NATID_NONE = code_list("X", "R", "U");

// One rule per line, left unwrapped so that the handlers read like the rule tables.
// clang-format off
uint32_t validate_RECID() {
  Rules<RECID> rules;
  if (!field_is(RECID, "57025") && rules.fail<R30936>()) return rules.failed();
  return 0;
}

uint32_t validate_INSTID() {
  return listed_code_rule<INSTID, R30937>();
}

uint32_t validate_STAFFID() {
  Rules<STAFFID> rules;
  if (!staff_id_serial_ok(STAFFID) && rules.fail<R30892>()) return rules.failed();
  if (!identifier_check_digit() && rules.fail<R30893>()) return rules.failed();
  if (field_is(STAFFID, "0000000000000") && rules.fail<R30894>()) return rules.failed();
  if (!staff_id_start_ok(STAFFID) && rules.fail<R30938>()) return rules.failed();
  if (!staff_id_institution_ok(STAFFID) && rules.fail<R30939>()) return rules.failed();
  if (!matches_pattern("AAAAAAAAAAAAA", field_value(STAFFID)) && rules.fail<R32386>()) return rules.failed();
  return 0;
}

// 99991231 stands for an unknown birth date; 19010101 is let through the range rule 30897 only.
uint32_t validate_BIRTHDTE() {
  Rules<BIRTHDTE> rules;
  const bool unknown = field_date_is(BIRTHDTE, "31/12/9999");
  if (!field_is_ymd_date(BIRTHDTE) && !unknown && rules.fail<R30895>()) return rules.failed();
  if (!unknown && !(field_date_compare(BIRTHDTE, "01/08/1991") < 0) && rules.fail<R30896>()) return rules.failed();
  if (!unknown && !field_date_is(BIRTHDTE, "01/01/1901") && !(field_date_compare(BIRTHDTE, "31/07/1916") > 0) && rules.fail<R30897>()) return rules.failed();
  return 0;
}

uint32_t validate_GENDER() { return listed_code_rule<GENDER, R30898>(); }

uint32_t validate_NATION() {
  Rules<NATION> rules;
  if ((!field_in_own_list(NATION) || field_is_one_of(NATION, NATION_EXCLUDED)) && rules.fail<R30899>()) return rules.failed();
  return 0;
}

uint32_t validate_ETHNIC() {
  Rules<ETHNIC> rules;
  if (!field_in_own_list(ETHNIC) && rules.fail<R30900>()) return rules.failed();
  if ((country_chosen(COUNTRY_ENGLAND) || country_chosen(COUNTRY_WALES) || country_chosen(COUNTRY_NORTHERN_IRELAND)) && field_is(ETHNIC, "13") && rules.fail<R30901>()) return rules.failed();
  if ((country_chosen(COUNTRY_ENGLAND) || country_chosen(COUNTRY_WALES) || country_chosen(COUNTRY_SCOTLAND)) && field_is(ETHNIC, "14") && rules.fail<R30902>()) return rules.failed();
  return 0;
}

uint32_t validate_NATID1() {
  Rules<NATID1> rules;
  if (!field_in_own_list(NATID1) && rules.fail<R30903>()) return rules.failed();
  if (country_chosen(COUNTRY_WALES) && field_is(NATID1, "X") && rules.fail<R30904>()) return rules.failed();
  if (field_is_one_of(NATID2, NATID_UK) && field_is_one_of(NATID1, NATID_NONE) && rules.fail<R30905>()) return rules.failed();
  if (english_scottish_or_northern_irish() && !field_is(NATID1, "X") && rules.fail<R30906>()) return rules.failed();
  return 0;
}

// Rule 30908 tests the absence of the Wales flag: with no country switch it applies too.
uint32_t validate_NATID2() {
  Rules<NATID2> rules;
  if (!field_in_own_list(NATID2) && rules.fail<R30907>()) return rules.failed();
  if (!country_chosen(COUNTRY_WALES) && !field_is(NATID2, "X") && rules.fail<R30908>()) return rules.failed();
  if (field_is_one_of(NATID1, NATID_NONE) && !field_is(NATID2, "X") && rules.fail<R30909>()) return rules.failed();
  return 0;
}

uint32_t validate_DISABLED() { return listed_code_rule<DISABLED, R30910>(); }
// clang-format on

}  // namespace person
