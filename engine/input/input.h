// Inside the engine: splitting the line and holding its values
// (engine/input).
#pragma once

#include "run/run.h"

// Where split_comma ended the fields it started: field k (k < count) ends
// with the NUL at end[k], no later than the line's end. Each field has one
// end, so there are never more ends than characters.
struct FieldEnds {
  uint32_t count;
  uint32_t end[LINE_BUFFER_SIZE];
};

// The run driver holds the current line while it validates its fields: the
// line and the field starts do not change in between, so every field's
// value is taken once at the hold and kept until the release. ends, when
// given, are those the split of this very line found; without them every
// value is measured.
void field_values_hold(const FieldEnds *ends = nullptr);
void field_values_release(void);

// Splits run_state.line in place; records starts for indices below
// entry_count, and into ends (when given) the end of each of them that it
// starts; counts up to the record's field_count. Returns the fields found,
// or -1 for a closing quote followed by something else than a comma.
int32_t split_comma(FLD *layout, uint32_t entry_count, FieldEnds *ends = nullptr);
void split_tab(FLD *layout);
uint32_t count_full_fields(FLD *layout);
