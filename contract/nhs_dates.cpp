// Contract record handlers: NHS fields and contract dates.
// Placeholder: every value is accepted until the rules are written.
#include "contract_rules.h"

namespace contract {

uint32_t validate_NHSCON() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_NHSCONGR() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_HSPEC() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_HEIJOINT() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_STARTCON() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_ENDCON() {
  run_state.severity = 0;
  return 0;
}

}  // namespace contract
