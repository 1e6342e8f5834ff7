// Person record handlers: Identification and personal characteristics.
// Placeholder: every value is accepted until the rules are written.
#include "person_rules.h"

namespace person {

uint32_t validate_RECID() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_INSTID() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_STAFFID() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_BIRTHDTE() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_GENDER() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_NATION() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ETHNIC() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_NATID1() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_NATID2() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_DISABLED() {
  run_state.severity = 0;
  return 0;
}

}  // namespace person
