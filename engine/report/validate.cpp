// Field validation and the failure line in every report layout.
#include "engine.h"

uint32_t validate_field(void) {
  FLD *field = &record_definition->fields[run_state.current_field];
  if (field->skip != run_options.only_listed_fields) return 0;
  uint32_t rule = field->handler();
  (void)rule;
  return 0;  // placeholder until the report layouts are written
}
