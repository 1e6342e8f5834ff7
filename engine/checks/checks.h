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
// The value of field index has 1 to maximum characters, all printable.
bool field_printable_up_to(uint32_t index, uint32_t maximum);
// The value of field index is a percentage "nnn.n" from minimum_tenths
// tenths to 100.0.
bool field_decimal_percentage(uint32_t index, uint32_t minimum_tenths);
// The value of field index, declared 13 characters wide, passes the staff
// identifier's check character.
bool field_identifier_check_digit(uint32_t index);
bool matches_pattern(const char *pattern, const char *value);
bool institution_code_known(const char *text);
