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
  Rules<RECID> rules;
  if (!field_in_own_list(RECID) && rules.fail<R30941>()) return rules.failed();
  if (field_is(RECID, "06926") && !country_chosen(COUNTRY_ENGLAND) && rules.fail<R30942>()) return rules.failed();
  if (field_is(TERMS, "3") && !field_is(RECID, "06126") && rules.fail<R30943>()) return rules.failed();
  if (field_is(RECID, "06926") && rules.fail<R31016>()) return rules.failed();
  return 0;
}

uint32_t validate_INSTID() {
  Rules<INSTID> rules;
  if (!field_in_own_list(INSTID) && rules.fail<R30944>()) return rules.failed();
  return 0;
}

uint32_t validate_CAMPID() {
  Rules<CAMPID> rules;
  if ((!printable_up_to(1) || !campus_character(field_char(CAMPID, 1))) && rules.fail<R30940>()) return rules.failed();
  if (field_is(CAMPID, "") && rules.fail<R30945>()) return rules.failed();
  return 0;
}

uint32_t validate_STAFFID() {
  Rules<STAFFID> rules;
  if (!staff_id_start_ok(STAFFID) && rules.fail<R30946>()) return rules.failed();
  if (!staff_id_institution_ok(STAFFID) && rules.fail<R30947>()) return rules.failed();
  if (!staff_id_serial_ok(STAFFID) && rules.fail<R30948>()) return rules.failed();
  if (!identifier_check_digit() && rules.fail<R30949>()) return rules.failed();
  if (field_is(STAFFID, "0000000000000") && rules.fail<R30950>()) return rules.failed();
  if (!matches_pattern("AAAAAAAAAAAAA", field_value(STAFFID)) && rules.fail<R32388>()) return rules.failed();
  return 0;
}

uint32_t validate_CONTID() {
  Rules<CONTID> rules;
  if (!printable_up_to(20) && rules.fail<R30951>()) return rules.failed();
  if (field_is(RECID, "06926") && !field_is(CONTID, "1") && rules.fail<R31018>()) return rules.failed();
  return 0;
}
// clang-format on

}  // namespace contract
