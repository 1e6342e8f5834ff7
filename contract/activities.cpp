// Contract record handlers: Activities, cost centres and proportions.
// Placeholder: every value is accepted until the rules are written.
#include "contract_rules.h"

namespace contract {

uint32_t validate_ACT1() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CCENTRE1() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CCPROP1() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ACT2() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CCENTRE2() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CCPROP2() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ACT3() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CCENTRE3() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CCPROP3() {
  run_state.severity = 0;
  return 0;
}

}  // namespace contract
