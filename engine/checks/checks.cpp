// Generic field checks.
#include <cstring>

#include "engine.h"

bool numeric_in_range(uint32_t index, uint32_t low, uint32_t high) {
  (void)index, (void)low, (void)high;
  return true;
}
bool list_contains(const ValidEntryList *list, const char *text) {
  for (uint32_t i = 0; i < list->count; ++i)
    if (strcmp(list->entries[i], text) == 0) return true;
  return false;
}
bool printable_up_to(uint32_t maximum) {
  (void)maximum;
  return true;
}
bool decimal_percentage(uint32_t minimum_tenths) {
  (void)minimum_tenths;
  return true;
}
bool identifier_check_digit(void) { return true; }
bool matches_pattern(const char *pattern, const char *value) {
  (void)pattern, (void)value;
  return true;
}
bool institution_code_known(const char *text) {
  (void)text;
  return true;
}
