// The lines of a long-text file (<record code>rl.csv): a header line, then a
// line per rule that starts with the rule's number. The validators' rule
// summary and the summary page (tools/summary) read them alike, through
// next_rule_line: nothing here needs more than the standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"

// Lines are read in pieces of at most LONG_TEXT_LINE_SIZE - 1 characters.
enum { LONG_TEXT_LINE_SIZE = 1024 };

// Where a reading of the file is: in the header (skipped whole, however
// long), and whether the next piece begins a line.
struct LongTextLines {
  bool in_header = true;
  bool at_line_start = true;
};

// The rule number that starts a line, after blanks and tabs; false when the
// line starts otherwise or the number does not fit in 32 bits.
inline bool leading_rule_number(const char *line, uint32_t *rule) {
  while (*line == ' ' || *line == '\t') ++line;
  if (!ascii_digit(*line)) return false;
  uint64_t value = 0;
  for (; ascii_digit(*line); ++line)
    if (value <= UINT32_MAX) value = value * 10 + (uint64_t)(*line - '0');
  if (value > UINT32_MAX) return false;
  *rule = (uint32_t)value;
  return true;
}

// Reads the file on to the next piece that begins a line after the header
// and starts with a rule number, into line, with the number in rule. Only a
// piece that begins a line is looked at, so the rest of an overlong line is
// never taken for a rule's line. False at the end of the file or at a read
// error (ferror tells which).
inline bool next_rule_line(FILE *file, char (&line)[LONG_TEXT_LINE_SIZE], LongTextLines *at,
                           uint32_t *rule) {
  while (fgets(line, sizeof line, file)) {
    const bool begins_line = at->at_line_start;
    const size_t n = strlen(line);
    at->at_line_start = n > 0 && line[n - 1] == '\n';
    if (at->in_header) {
      at->in_header = !at->at_line_start;
      continue;
    }
    if (begins_line && leading_rule_number(line, rule)) return true;
  }
  return false;
}
