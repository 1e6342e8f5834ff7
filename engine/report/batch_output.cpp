// Batch field output: one fixed-width record per data line.
#include "engine.h"

void write_field_values(void) {}
const char *format_field_value(uint32_t index) {
  (void)index;
  return "";
}
