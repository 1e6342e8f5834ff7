// Line splitting: comma-separated (optional double quotes), tab-separated
// and fixed-length lines, in place in the line buffer.
#include <cstring>

#include "engine.h"
#include "input/chunks.h"
#include "input/scan.h"

// Space, tab, line feed, vertical tab, form feed, carriage return.
static bool is_white_space(char c) {
  return c == ' ' || (unsigned char)(c - '\t') <= '\r' - '\t';
}

uint32_t plain_fields;

uint64_t chunk_nul_bits(const char *chunk) {
  return scan_nul_bits(chunk);
}

// The kernel finds the separators outside quotes and records every field's
// start and end in one pass.
int32_t split_comma(FLD *layout, uint32_t entry_count) {
  static_assert(sizeof(FLD) % sizeof(uint32_t) == 0, "FLD rows are whole words apart");
  uint32_t ends[SCAN_MAX_FIELDS];
  const uint32_t entries = entry_count < SCAN_MAX_FIELDS ? entry_count : (uint32_t)SCAN_MAX_FIELDS;
  const FieldSlots slots = {&layout[0].start, sizeof(FLD) / sizeof(uint32_t), ends};
  const CommaScan scan =
      scan_comma_fields(run_state.line, record_definition->field_count, entries, slots);
  // The leading fields that end just before the next field's start.
  uint32_t plain = 0;
  while (plain + 1 < scan.started && ends[plain] + 1u == layout[plain + 1].start) ++plain;
  plain_fields = plain;
  return scan.count;
}

void split_tab(FLD *layout) {
  plain_fields = 0;
  scan_tab_fields(run_state.line, record_definition->field_count, &layout[0].start,
                  sizeof(FLD) / sizeof(uint32_t));
}

uint32_t count_full_fields(FLD *layout) {
  plain_fields = 0;
  // Locals: the NULs stored into the line could otherwise alias them.
  const uint32_t n = record_definition->field_count;
  char *const line = run_state.line;
  const uint64_t line_length = run_state.line_length;
  uint32_t count = 0;
  for (const FLD *field = layout; count < n; ++field, ++count) {
    const uint32_t start = field->start, length = field->length;
    if ((uint64_t)start + length > line_length) break;
    uint32_t j = start + length;                               // within the line: no wrap
    if (j == start || !is_white_space(line[j - 1])) continue;  // the usual full field
    do line[--j] = '\0';
    while (j > start && is_white_space(line[j - 1]));
  }
  return count;
}
