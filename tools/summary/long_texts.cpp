// The long rule texts (57026rl.csv, 57025rl.csv), read as the validators read
// them: a header line, then a line per rule that starts with its number,
//   30949,4,STAFFID,99,"Character 13 of this field must ..."
// whose text is everything after the fourth comma, less its enclosing
// quotes. Only the rules of the report are kept, each in its summary.
#include <cstring>

#include "summary.h"

namespace {

// Longer lines are read in pieces; only a piece that begins a line is looked
// at, so the rest of a long line is never taken for a rule's line.
constexpr size_t LONG_TEXT_LINE_MAX = 1023;
constexpr int COLUMNS_BEFORE_TEXT = 4;

bool leading_number(const char *line, uint32_t *number) {
  while (*line == ' ' || *line == '\t') ++line;
  if (*line < '0' || *line > '9') return false;
  uint64_t n = 0;
  for (; *line >= '0' && *line <= '9'; ++line)
    if (n <= UINT32_MAX) n = n * 10 + (uint64_t)(*line - '0');
  if (n > UINT32_MAX) return false;
  *number = (uint32_t)n;
  return true;
}

// The start of the column after the given number of commas, or null.
const char *column(const char *line, int commas) {
  for (int i = 0; i < commas && line; ++i) {
    line = strchr(line, ',');
    if (line) ++line;
  }
  return line;
}

// A line of another record's file names another field for the rule: its
// third column is the field name, which the report gives for each rule.
bool same_field_name(const char *line, const char *name) {
  const char *abbrev = column(line, 2);
  if (!abbrev) return false;
  const size_t length = strcspn(abbrev, ",");
  return strlen(name) == length && strncmp(abbrev, name, length) == 0;
}

void take_text(RuleSummary *rule, char *line) {
  size_t end = strcspn(line, "\r\n");
  line[end] = '\0';
  const char *text = column(line, COLUMNS_BEFORE_TEXT);
  if (!text) return;
  size_t length = strlen(text);
  if (length > 0 && text[0] == '"') {
    ++text;
    --length;
  }
  if (length > 0 && text[length - 1] == '"') --length;
  copy_bounded(rule->long_text, sizeof rule->long_text, text, length);
}

RuleSummary *rule_of(ReportSummary *s, uint32_t number) {
  for (int i = 0; i < s->rule_count; ++i)
    if (s->rules[i].rule == number) return &s->rules[i];
  return nullptr;
}

}  // namespace

bool read_long_texts(FILE *file, ReportSummary *s) {
  char line[LONG_TEXT_LINE_MAX + 1];
  bool in_header = true, at_line_start = true;
  while (fgets(line, sizeof line, file)) {
    const bool begins_line = at_line_start;
    const size_t n = strlen(line);
    at_line_start = n > 0 && line[n - 1] == '\n';
    if (in_header) {
      in_header = !at_line_start;
      continue;
    }
    uint32_t number;
    if (!begins_line || !leading_number(line, &number)) continue;
    RuleSummary *rule = rule_of(s, number);
    if (rule && rule->long_text[0] == '\0' && same_field_name(line, rule->field_name))
      take_text(rule, line);
  }
  return !ferror(file);
}
