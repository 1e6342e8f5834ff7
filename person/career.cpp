// Person record handlers: Career, qualifications and leaving.
// Placeholder: every value is accepted until the rules are written.
#include "person_rules.h"

namespace person {

uint32_t validate_DATEFHEI() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_PREVEMP() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_PREVHEI() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_HQHELD() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ACCDIS1() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ACCDIS2() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_REGBODY() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ABLWELSH() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_DATELEFT() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_LEDEST() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_RESACT() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_UOA() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_TOTSAL() {
  run_state.severity = 0;
  return 0;
}

}  // namespace person
