// Contract record handlers: Identification fields: the record and institution identifiers, the campus, the staff identifier and the contract identifier.
// Placeholder: every value is accepted until the rules are written.
#include "contract_rules.h"

namespace contract {

uint32_t validate_RECID() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_INSTID() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CAMPID() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_STAFFID() {
  run_state.severity = 0;
  return 0;
}

uint32_t validate_CONTID() {
  run_state.severity = 0;
  return 0;
}

}  // namespace contract
