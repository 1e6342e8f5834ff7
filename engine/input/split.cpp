// Line splitting: comma-separated (optional double quotes), tab-separated
// and fixed-length lines, in place in the line buffer.
#include <cstring>

#include "engine.h"

static bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t split_comma(FLD *layout, uint32_t entry_count) {
  char *line = run_state.line;
  const uint32_t n = record_definition->field_count;
  if (line[0] == '\0') return 1;
  bool quoted = false;
  uint32_t p = 0, i = 1;
  if (line[0] == '"') {
    if (entry_count > 0) layout[0].start = 1;
    line[0] = '\0';
    quoted = true;
    p = 1;
  } else if (entry_count > 0) {
    layout[0].start = 0;
  }
  // The last position the scan may look at: the buffer always ends in NUL.
  while (p < LINE_BUFFER_SIZE - 1 && line[p] != '\0' && i < n) {
    if (line[p] == '"') {
      quoted = !quoted;
      if (!quoted) {
        char next = line[p + 1];
        if (next != '\0' && next != ',' && next != '\n' && next != '\r') return -1;
      }
    }
    if (line[p] == ',' && !quoted) {
      if (p > 0 && line[p - 1] == '"') line[p - 1] = '\0';
      uint32_t next_start = p + 1;
      if (line[p + 1] == '"') {
        line[p] = '\0';
        line[p + 1] = '\0';
        ++p;
        quoted = true;
        next_start = p + 1;
      }
      line[p] = '\0';
      if (i < entry_count) layout[i].start = next_start;
      if (i == n - 1) {
        // The last field begins: drop its closing quote at the line's end.
        size_t rest = strlen(line + p + 1);
        if (rest > 0 && line[p + rest] == '"') line[p + rest] = '\0';
      }
      ++i;
    }
    ++p;
  }
  return (int32_t)i;
}

void split_tab(FLD *layout) {
  char *line = run_state.line;
  const uint32_t n = record_definition->field_count;
  uint32_t k = 0;
  for (uint32_t j = 0; j < LINE_BUFFER_SIZE && line[j] != '\0'; ++j) {
    // Tabs after the last field's start stay in the last field.
    if (line[j] == '\t' && k + 1 < n) {
      ++k;
      layout[k].start = j + 1;
      line[j] = '\0';
    }
  }
}

uint32_t count_full_fields(FLD *layout) {
  const uint32_t n = record_definition->field_count;
  uint32_t count = 0;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t start = layout[k].start, length = layout[k].length;
    if ((uint64_t)start + length > run_state.line_length) break;
    for (uint32_t j = start + length; j > start && is_white_space(run_state.line[j - 1]); --j)
      run_state.line[j - 1] = '\0';
    ++count;
  }
  return count;
}
