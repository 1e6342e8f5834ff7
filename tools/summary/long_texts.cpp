// The long rule texts (57026rl.csv, 57025rl.csv), read as the validators read
// them: a header line, then a line per rule that starts with its number,
//   30949,4,STAFFID,99,"Character 13 of this field must ..."
// whose text is everything after the fourth comma, less its enclosing
// quotes. Only the rules of the report are kept, each in its summary.
#include <cctype>
#include <cstring>

#include "base/long_text_lines.h"
#include "summary.h"

namespace {

constexpr int COLUMNS_BEFORE_TEXT = 4;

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

// The lines are read as the validators read them (base/long_text_lines.h):
// in pieces, the header skipped, only a piece that begins a line taken.
bool read_long_texts(FILE *file, ReportSummary *s) {
  char line[LONG_TEXT_LINE_SIZE];
  LongTextLines at;
  uint32_t number;
  while (next_rule_line(file, line, &at, &number)) {
    RuleSummary *rule = rule_of(s, number);
    if (rule && rule->long_text[0] == '\0' && same_field_name(line, rule->field_name))
      take_text(rule, line);
  }
  return !ferror(file);
}

const char *long_text_rest(const char *text, const char *long_text) {
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == '.' || text[length - 1] == ' ')) --length;
  if (length == 0 || strncmp(long_text, text, length) != 0) return long_text;
  const char *rest = long_text + length;
  // "must be 1" is no beginning of "must be 10".
  if (isalnum((unsigned char)*rest)) return long_text;
  while (*rest == ' ' || *rest == '.' || *rest == ':' || *rest == ';' || *rest == ',') ++rest;
  return rest;
}
