// Contract record handlers: Employment terms and salary.
// Placeholder: every value is accepted until the rules are written.
#include "contract_rules.h"

namespace contract {

uint32_t validate_TERMS() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_MOEMP() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ACEMPFUN() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CONFTE() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_TCHWLH() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_GRADE() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_SMPH() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_SOBS() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_PSCAG() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_SSOBS() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_SPOINT() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_SALREF() {
  run_state.severity = 0;
  return 0;
}

}  // namespace contract
