// Line splitting: comma-separated (optional double quotes), tab-separated
// and fixed-length lines, in place in the line buffer.
#include "input/split.h"

#include <cstring>

#include "base/ascii.h"
#include "definition/definition.h"
#include "input/chunks.h"
#include "input/line.h"
#include "input/scan.h"

uint64_t chunk_nul_bits(const char *chunk) {
  return scan_nul_bits(chunk);
}

static_assert((uint32_t)SCAN_BUFFER_SIZE == (uint32_t)LINE_BUFFER_SIZE,
              "the kernels scan a line buffer");

// The ends of a split whose caller does not ask for them.
static FieldEnds unused_ends;

// The kernel finds the separators outside quotes and records every field's
// start and end in one pass: the ends of all the fields it starts.
int32_t split_comma(char *line, FLD *layout, uint32_t field_count, uint32_t entry_count,
                    FieldEnds *ends) {
  if (!ends) ends = &unused_ends;
  const FieldSlots slots = {layout, ends->end};
  const CommaScan scan = scan_comma_fields(line, field_count, scan_field_limit(entry_count), slots);
  ends->count = scan.started;
  return scan.count;
}

int32_t count_comma_fields(const char *line, uint32_t field_count) {
  return scan_count_comma(line, field_count);
}

// The split stops when the last field starts, before a later quote error.
int32_t counted_comma_fields(uint32_t separators, bool quote_error, uint32_t field_count) {
  const uint32_t n = scan_field_limit(field_count);
  if (n <= 1) return 1;
  if (separators >= n - 1) return (int32_t)n;
  return quote_error ? -1 : (int32_t)separators + 1;
}

void split_tab(char *line, FLD *layout, uint32_t field_count) {
  scan_tab_fields(line, field_count, layout);
}

uint32_t count_full_fields(char *const line, uint32_t length, FLD *layout, uint32_t field_count,
                           FieldEnds *ends) {
  // Locals: the NULs stored into the line could otherwise alias them.
  const uint32_t n = field_count;
  const uint64_t line_length = length;
  uint32_t *const end = ends ? ends->end : unused_ends.end;
  uint32_t count = 0, before = 0;
  bool in_order = true;
  for (const FLD *field = layout; count < n; ++field, ++count) {
    const uint32_t start = field->start, length = field->length;
    if ((uint64_t)start + length > line_length) break;
    uint32_t j = start + length;  // within the line: no wrap
    in_order &= start >= before;
    before = j;
    if (j != start && ascii_space(line[j - 1])) {
      do line[--j] = '\0';
      while (j > start && ascii_space(line[j - 1]));
    }
    end[count] = j;
  }
  if (ends) ends->count = in_order ? count : 0;
  return count;
}

void plan_fixed_fields(FixedPlan *plan, const FLD *layout, uint32_t field_count) {
  plan->count = 0;
  plan->whole = whole_line_length(layout, field_count);
  if (field_count == 0 || field_count > PLANNED_FIELDS) return;
  uint64_t before = 0;
  for (uint32_t k = 0; k < field_count; ++k) {
    const uint64_t start = layout[k].start, end = start + layout[k].length;
    if (start < before || end >= LINE_BUFFER_SIZE) return;
    plan->start[k] = (uint32_t)start;
    plan->end[k] = (uint32_t)end;
    before = end;
  }
  plan->count = field_count;
}

// The blanks that count_full_fields cuts from the end of a field.
struct BlankTable {
  bool of[256];
};
static constexpr BlankTable build_blanks() {
  BlankTable t{};
  for (int c = 0; c < 256; ++c) t.of[c] = ascii_space((char)c);
  return t;
}
static constexpr BlankTable blanks = build_blanks();

uint32_t count_full_fields_planned(const FixedPlan &plan, char *const line, uint32_t length,
                                   FLD *layout, uint32_t field_count, FieldEnds *ends) {
  if (plan.count != field_count || length < plan.whole)
    return count_full_fields(line, length, layout, field_count, ends);
  // Every field lies whole within the line, in order and apart.
  uint32_t *const end = ends ? ends->end : unused_ends.end;
  for (uint32_t k = 0; k < field_count; ++k) {
    const uint32_t start = plan.start[k];
    uint32_t j = plan.end[k];
    if (j != start && blanks.of[(unsigned char)line[j - 1]]) {
      do line[--j] = '\0';
      while (j > start && blanks.of[(unsigned char)line[j - 1]]);
    }
    end[k] = j;
  }
  if (ends) ends->count = field_count;
  return field_count;
}

uint32_t count_fitting_fields(uint32_t length, const FLD *layout, uint32_t field_count) {
  uint32_t count = 0;
  while (count < field_count &&
         (uint64_t)layout[count].start + layout[count].length <= (uint64_t)length)
    ++count;
  return count;
}

uint64_t whole_line_length(const FLD *layout, uint32_t field_count) {
  uint64_t length = 0;
  for (uint32_t k = 0; k < field_count; ++k) {
    const uint64_t end = (uint64_t)layout[k].start + layout[k].length;
    if (end > length) length = end;
  }
  return length;
}
