// The splits of a line into the fields of a layout, in place in the line's
// buffer (engine/input/split.cpp). A line lies in a buffer of
// LINE_BUFFER_SIZE bytes and LINE_PAD NUL bytes after them, NUL after its
// text: the run's line buffer, or a loader's own.
#pragma once

#include <cstdint>

#include "definition/definition.h"
#include "input/line.h"

// Where split_comma ended the fields it started: field k (k < count) ends
// with the NUL at end[k], no later than the line's end. Each field has one
// end, so there are never more ends than characters.
struct FieldEnds {
  uint32_t count;
  uint32_t end[LINE_BUFFER_SIZE];
};

// Splits the comma-separated line in place into at most field_count fields;
// records the start of each field below entry_count in the start of its
// layout row, and into ends (when given) the end of each of them that it
// starts. Returns the fields found, or -1 for a closing quote followed by
// something else than a comma.
int32_t split_comma(char *line, FLD *layout, uint32_t field_count, uint32_t entry_count,
                    FieldEnds *ends = nullptr);
// The count that split_comma returns for the line, with nothing stored: for
// a run that reads no field of the line.
int32_t count_comma_fields(const char *line, uint32_t field_count);
// The same count of a line whose commas outside quotes before its first
// quote error are known: separators, and whether it has one (LineScan).
int32_t counted_comma_fields(uint32_t separators, bool quote_error, uint32_t field_count);
// Splits the tab-separated line in place into at most field_count fields,
// recording their starts in the layout.
void split_tab(char *line, FLD *layout, uint32_t field_count);
// The fixed-length fields of the layout that the line of the given length
// holds whole, up to field_count; each field's trailing blanks become NUL.
// With ends, also the end of each of those fields after its blanks, for a
// caller that knows the line holds no NUL byte of its own: then each value
// ends there (a field cut at its width ends at its width). A layout whose
// fields overlap or are out of order records none, as a later field's NULs
// could fall within an earlier one.
uint32_t count_full_fields(char *line, uint32_t length, FLD *layout, uint32_t field_count,
                           FieldEnds *ends = nullptr);
// A fixed-length layout whose fields are in order and apart, read once: a
// line at least whole characters long holds every field, and
// count_full_fields_planned trims such a line's fields from these tables
// alone. count 0: a layout of no fields, too many, or fields out of order,
// which the count takes field by field.
enum { PLANNED_FIELDS = 64 };
struct FixedPlan {
  uint32_t count;
  uint64_t whole;
  uint32_t start[PLANNED_FIELDS];
  uint32_t end[PLANNED_FIELDS];  // start plus width
};
void plan_fixed_fields(FixedPlan *plan, const FLD *layout, uint32_t field_count);
// count_full_fields of a layout of which plan was made, with the same result.
uint32_t count_full_fields_planned(const FixedPlan &plan, char *line, uint32_t length, FLD *layout,
                                   uint32_t field_count, FieldEnds *ends = nullptr);
// The count of count_full_fields, with no field trimmed.
uint32_t count_fitting_fields(uint32_t length, const FLD *layout, uint32_t field_count);
// The shortest line that holds every field of the layout whole: of a line at
// least this long, count_fitting_fields is field_count.
uint64_t whole_line_length(const FLD *layout, uint32_t field_count);
