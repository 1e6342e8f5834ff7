// Person record handlers of fields 1 to 10: record and institution
// identifiers, the staff identifier, the birth date and the personal
// characteristics. Each handler tests its rules in the order below and
// returns the first failing rule that was not named with -j.
#include "person_rules.h"

namespace person {

uint32_t own_code_rule(Field field, uint32_t rule) {
  run_state.severity = 0;
  if (!field_in_own_list(field) && reported(rule, VALID_CODE)) return rule;
  return 0;
}

uint32_t validate_RECID() {
  run_state.severity = 0;
  if (!field_is(RECID, "57025") && reported(30936, "This field must contain 57025.")) return 30936;
  return 0;
}

uint32_t validate_INSTID() {
  run_state.severity = 0;
  if (!field_in_own_list(INSTID) &&
      reported(30937,
               "The field must contain a valid current DORV HE institution identifier (see "
               "coding manual for all valid entries)."))
    return 30937;
  return 0;
}

uint32_t validate_STAFFID() {
  run_state.severity = 0;
  if (!staff_id_serial_ok(STAFFID) &&
      reported(30892, "Characters 7 to 12 of this field must be numeric."))
    return 30892;
  if (!identifier_check_digit() &&
      reported(
          30893,
          "Character 13 of this field must pass the checksum test given in the coding manual."))
    return 30893;
  if (field_is(STAFFID, "0000000000000") &&
      reported(30894, "This field must not contain all zeroes."))
    return 30894;
  if (!staff_id_start_ok(STAFFID) &&
      reported(30938, "Characters 1 and 2 of this field must be numeric or XX."))
    return 30938;
  if (!staff_id_institution_ok(STAFFID) &&
      reported(30939,
               "Characters 3 to 6 of this field must be ((a current or historic DORV HE "
               "institution identifier plus 1000) or (if characters 3 and 4 are 00 then 5 "
               "and 6 must be numeric))."))
    return 30939;
  if (!matches_pattern("AAAAAAAAAAAAA", field_value(STAFFID)) &&
      reported(32386, "This field must contain exactly 13 characters"))
    return 32386;
  return 0;
}

uint32_t validate_BIRTHDTE() {
  run_state.severity = 0;
  bool open_end = field_date_is(BIRTHDTE, "31/12/9999");
  bool exception = field_date_is(BIRTHDTE, "01/01/1901");
  if (!field_is_ymd_date(BIRTHDTE) && !open_end &&
      reported(30895,
               "This field must contain a date in the format YYYYMMDD, or be 99991231 or "
               "19010101."))
    return 30895;
  if (!open_end && !(field_date_compare(BIRTHDTE, "01/08/1991") < 0) &&
      reported(30896, "If BIRTHDTE<>99991231 or <>19010101 then BIRTHDTE must be before 19910801."))
    return 30896;
  if (!open_end && !exception && !(field_date_compare(BIRTHDTE, "31/07/1916") > 0) &&
      reported(30897, "If BIRTHDTE<>99991231 or <>19010101 then BIRTHDTE must be after 19160731."))
    return 30897;
  return 0;
}

uint32_t validate_GENDER() {
  return own_code_rule(GENDER, 30898);
}

uint32_t validate_NATION() {
  static const char *const excluded[] = {"5826", "6826", "7826", "8826", nullptr};
  run_state.severity = 0;
  if ((!field_in_own_list(NATION) || field_is_one_of(NATION, excluded)) &&
      reported(30899,
               "This field must contain a valid code (see coding manual for all valid "
               "entries) with the exception of 5826, 6826, 7826 and 8826."))
    return 30899;
  return 0;
}

uint32_t validate_ETHNIC() {
  bool england = institution_in(COUNTRY_ENGLAND), wales = institution_in(COUNTRY_WALES);
  bool scotland = institution_in(COUNTRY_SCOTLAND);
  bool northern_ireland = institution_in(COUNTRY_NORTHERN_IRELAND);
  run_state.severity = 0;
  if (!field_in_own_list(ETHNIC) && reported(30900, VALID_CODE)) return 30900;
  if ((england || wales || northern_ireland) && field_is(ETHNIC, "13") &&
      reported(
          30901,
          "If this institution is English, Welsh or Northern Irish then this field must not be "
          "13."))
    return 30901;
  if ((england || wales || scotland) && field_is(ETHNIC, "14") &&
      reported(30902,
               "If this institution is English, Welsh or Scottish then this field must not be 14."))
    return 30902;
  return 0;
}

static const char *const NOT_NATIONAL[] = {"X", "R", "U", nullptr};

uint32_t validate_NATID1() {
  static const char *const uk_identities[] = {"B", "E", "I", "O", "S", "W", nullptr};
  bool outside_wales = institution_in(COUNTRY_ENGLAND) || institution_in(COUNTRY_SCOTLAND) ||
                       institution_in(COUNTRY_NORTHERN_IRELAND);
  run_state.severity = 0;
  if (!field_in_own_list(NATID1) && reported(30903, VALID_CODE)) return 30903;
  if (institution_in(COUNTRY_WALES) && field_is(NATID1, "X") &&
      reported(30904, "If this institution is Welsh then this field must not be X."))
    return 30904;
  if (field_is_one_of(NATID2, uk_identities) && field_is_one_of(NATID1, NOT_NATIONAL) &&
      reported(30905, "If NATID2=B,E,I,O,S or W then this field must not be X,R or U."))
    return 30905;
  if (outside_wales && !field_is(NATID1, "X") &&
      reported(30906,
               "If this institution is English, Scottish or Northern Irish then this field must be "
               "X."))
    return 30906;
  return 0;
}

// 30908 applies whenever the Wales flag is absent, with no country switch too.
uint32_t validate_NATID2() {
  run_state.severity = 0;
  if (!field_in_own_list(NATID2) && reported(30907, VALID_CODE)) return 30907;
  if (!institution_in(COUNTRY_WALES) && !field_is(NATID2, "X") &&
      reported(30908,
               "If this institution is English, Scottish or Northern Irish then this field must be "
               "X."))
    return 30908;
  if (field_is_one_of(NATID1, NOT_NATIONAL) && !field_is(NATID2, "X") &&
      reported(30909, "If NATID1=X, R or U then this field must be X."))
    return 30909;
  return 0;
}

uint32_t validate_DISABLED() {
  return own_code_rule(DISABLED, 30910);
}

}  // namespace person
