// The generic field checks: predicates on field values that the rule sets
// turn into rule failures (engine/checks/checks.cpp).
#pragma once

#include <cstdint>

#include "definition/definition.h"
#include "refdata/lists.h"

bool numeric_in_range(uint32_t index, uint32_t low, uint32_t high);
bool list_contains(const ValidEntryList *list, const char *text);
// A list without an index (one built by hand) is scanned.
bool list_scan(const ValidEntryList *list, const char *text);
// list_contains for a text of the given length (it ends there with a NUL).
inline bool list_contains_view(const ValidEntryList *list, const char *text, uint32_t length) {
  return list->index ? entry_index_contains(list->index, text, length) : list_scan(list, text);
}
bool printable_up_to(uint32_t maximum);
bool decimal_percentage(uint32_t minimum_tenths);
bool identifier_check_digit(void);
bool matches_pattern(const char *pattern, const char *value);
bool institution_code_known(const char *text);
