// Line splitting: comma-separated (optional double quotes), tab-separated
// and fixed-length lines, in place in the line buffer.
#include <cstring>

#include "base/ascii.h"
#include "engine.h"
#include "input/chunks.h"
#include "input/scan.h"

uint64_t chunk_nul_bits(const char *chunk) {
  return scan_nul_bits(chunk);
}

static_assert((uint32_t)SCAN_BUFFER_SIZE == (uint32_t)LINE_BUFFER_SIZE,
              "the kernels scan the run's line buffer");

// The ends of a split whose caller does not ask for them.
static FieldEnds unused_ends;

// The kernel finds the separators outside quotes and records every field's
// start and end in one pass: the ends of all the fields it starts.
int32_t split_comma(FLD *layout, uint32_t entry_count, FieldEnds *ends) {
  if (!ends) ends = &unused_ends;
  const FieldSlots slots = {layout, ends->end};
  const CommaScan scan = scan_comma_fields(run_state.line, record_definition->field_count,
                                           scan_field_limit(entry_count), slots);
  ends->count = scan.started;
  return scan.count;
}

void split_tab(FLD *layout) {
  scan_tab_fields(run_state.line, record_definition->field_count, layout);
}

uint32_t count_full_fields(FLD *layout) {
  // Locals: the NULs stored into the line could otherwise alias them.
  const uint32_t n = record_definition->field_count;
  char *const line = run_state.line;
  const uint64_t line_length = run_state.line_length;
  uint32_t count = 0;
  for (const FLD *field = layout; count < n; ++field, ++count) {
    const uint32_t start = field->start, length = field->length;
    if ((uint64_t)start + length > line_length) break;
    uint32_t j = start + length;                            // within the line: no wrap
    if (j == start || !ascii_space(line[j - 1])) continue;  // the usual full field
    do line[--j] = '\0';
    while (j > start && ascii_space(line[j - 1]));
  }
  return count;
}
