// The scalar kernels: one byte at a time, exactly as the rules read. They
// are the reference of the vector kernels and run where there are none.
#include <cstring>

#include "definition/definition.h"
#include "input/scan.h"

enum { SCAN_END = SCAN_BUFFER_SIZE - 1 };  // the last byte, always NUL

// Space, tab, line feed, vertical tab, form feed, carriage return.
static bool is_white_space(uint8_t c) {
  return c == ' ' || (uint8_t)(c - '\t') <= '\r' - '\t';
}

static size_t copy_line(char *to, size_t, const char *from, size_t n) {
  for (size_t p = 0; p < n; ++p)
    if ((to[p] = from[p]) == '\n') return p + 1;
  return n;
}

uint32_t scan_line_text(const char *from, size_t feed, bool commas, LineScan &scan) {
  const size_t text = feed > 0 && from[feed - 1] == '\r' ? feed - 1 : feed;
  bool quoted = false;
  scan = LineScan{0, false, true, 0};
  for (size_t p = 0; p < text; ++p) {
    const uint8_t c = (uint8_t)from[p];
    if (c < 0x20 || c > 0x7F) scan.clean = false;
    if (c != ' ') scan.folded ^= c;
    if (!commas || scan.quote_error) continue;
    if (c == '"') {
      quoted = !quoted;
      scan.quote_error = !quoted && p + 1 < text && from[p + 1] != ',';
    } else if (c == ',' && !quoted) {
      ++scan.separators;
    }
  }
  return (uint32_t)feed + 1;
}

static uint32_t scan_text(const char *from, size_t n, bool commas, LineScan &scan) {
  size_t feed = 0;
  while (feed < n && from[feed] != '\n') ++feed;
  if (feed == n) {
    scan = LineScan{0, false, false, 0};
    return 0;
  }
  return scan_line_text(from, feed, commas, scan);
}

static uint32_t find_line(const char *from, size_t n, LineScan &scan) {
  return scan_text(from, n, false, scan);
}

static uint32_t find_comma_line(const char *from, size_t n, LineScan &scan) {
  return scan_text(from, n, true, scan);
}

static void clear_line(char *line, size_t n) {
  memset(line, 0, n);
}

static CharacterScan check_characters(const char *line, uint32_t n, bool tab_legal) {
  CharacterScan scan = {n, 0};
  for (uint32_t p = 0; p < n; ++p) {
    const uint8_t c = (uint8_t)line[p];
    const bool legal = (c >= 0x20 && c <= 0x7F) || (tab_legal && c == '\t');
    if (!legal && scan.first_illegal == n) scan.first_illegal = p;
    if (!is_white_space(c)) scan.folded ^= c;
  }
  return scan;
}

// The position of the first NUL at or after from (the buffer's size when
// there is none).
static uint32_t first_nul_from(const char *line, uint32_t from) {
  return from + (uint32_t)strnlen(line + from, SCAN_BUFFER_SIZE - from);
}

// A quote inside quotes closes them; what follows it must end the field.
static bool may_follow_closing_quote(char c) {
  return c == '\0' || c == ',' || c == '\n' || c == '\r';
}

// One pass from left to right with an inside-quotes flag; the scan ends at
// the first NUL, at the buffer's last byte, or when the last field starts.
static CommaScan split_comma(char *line, uint32_t field_count, uint32_t entries,
                             const FieldSlots &slots) {
  CommaScan result = {1, 0};
  if (line[0] == '\0') return result;
  const uint32_t n = scan_field_limit(field_count);
  entries = scan_field_limit(entries);
  bool quoted = line[0] == '"';
  uint32_t start = quoted ? 1 : 0, p = start, i = 1;
  line[0] = quoted ? '\0' : line[0];
  if (entries > 0) slots.rows[0].start = start;
  for (; i < n && p < SCAN_END && line[p] != '\0'; ++p) {
    if (line[p] == '"') {
      quoted = !quoted;
      if (!quoted && !may_follow_closing_quote(line[p + 1])) {
        result.count = -1;
        break;
      }
    } else if (line[p] == ',' && !quoted) {
      uint32_t end = p;
      if (p > 0 && line[p - 1] == '"') line[--end] = '\0';  // the field's closing quote
      line[p] = '\0';
      if (line[p + 1] == '"') {  // the next field is quoted: it starts after its quote
        line[++p] = '\0';
        quoted = true;
      }
      start = p + 1;
      if (i - 1 < entries) slots.end[i - 1] = end;
      if (i < entries) slots.rows[i].start = start;
      ++i;
    }
  }
  // The last field started ends at the first NUL after its start; the
  // record's last field loses its closing quote at the end of the line.
  uint32_t end = first_nul_from(line, start);
  if (result.count != -1 && n > 1 && i == n && end > start && line[end - 1] == '"')
    line[--end] = '\0';
  if (i - 1 < entries) slots.end[i - 1] = end;
  if (result.count != -1) result.count = (int32_t)i;
  result.started = i < entries ? i : entries;
  return result;
}

// The pass of split_comma without its stores. The quote that follows a
// separator, which the split replaces and steps over as the opening quote of
// the next field, opens the quotes here as any quote outside them does.
static int32_t count_comma(const char *line, uint32_t field_count) {
  if (line[0] == '\0') return 1;
  const uint32_t n = scan_field_limit(field_count);
  bool quoted = line[0] == '"';
  uint32_t i = 1;
  for (uint32_t p = quoted ? 1 : 0; i < n && p < SCAN_END && line[p] != '\0'; ++p) {
    if (line[p] == '"') {
      quoted = !quoted;
      if (!quoted && !may_follow_closing_quote(line[p + 1])) return -1;
    } else if (line[p] == ',' && !quoted) {
      ++i;
    }
  }
  return (int32_t)i;
}

static uint32_t split_tab(char *line, uint32_t field_count, FLD *rows) {
  uint32_t k = 0;
  for (uint32_t p = 0; p < SCAN_BUFFER_SIZE && line[p] != '\0'; ++p) {
    // Tabs after the last field's start stay in the last field.
    if (line[p] == '\t' && k + 1 < field_count) {
      rows[++k].start = p + 1;
      line[p] = '\0';
    }
  }
  return k + 1;
}

static uint64_t nul_bits(const char *block) {
  uint64_t bits = 0;
  for (uint32_t k = 0; k < SCAN_BLOCK; ++k) bits |= (uint64_t)(block[k] == '\0') << k;
  return bits;
}

const ScanKernels scan_scalar = {"scalar",   copy_line,        find_line,   find_comma_line,
                                 clear_line, check_characters, split_comma, count_comma,
                                 split_tab,  nul_bits};
