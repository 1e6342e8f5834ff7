// The rule metadata file (57026rm.csv, 57025rm.csv) that the build writes
// from the rule sets: comment lines beginning with '#', the header
//   rule,field,name,severity,countries,list
// and a line per rule, such as 30964,10,TCHWLH,error,124, for a rule checked
// only under -g1, -g2 or -g4. Only the rules tied to countries and those
// that check a list are kept.
#include <cstring>

#include "summary.h"

namespace {

const char HEADER[] = "rule,field,name,severity,countries,list";
// The buffer is two characters longer than this, for the line feed and the terminator.
constexpr size_t META_LINE_MAX = 255;
constexpr int META_COLUMNS = 6;

// Splits the line at its commas into exactly META_COLUMNS columns, in place.
bool split_columns(char *line, char **columns) {
  // A row needs exactly five commas. In 30964,10,TCHWLH,error,124, the last comma opens an empty
  // sixth column, so a rule without a list still passes; without that comma the count ends at 5
  // and the row is refused.
  int count = 0;
  columns[count++] = line;
  for (char *p = line; *p != '\0'; ++p) {
    if (*p != ',') continue;
    if (count == META_COLUMNS) return false;
    *p = '\0';
    columns[count++] = p + 1;
  }
  return count == META_COLUMNS;
}

// Callers pass 6 or 3 as the digit limit, so the sum stays at or below 999999 and cannot overflow.
// Empty text is refused, and the number is written only on success.
bool read_number(const char *text, size_t most, uint32_t *number) {
  const size_t length = strlen(text);
  if (length == 0 || length > most) return false;
  uint32_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + (uint32_t)(text[i] - '0');
  }
  *number = n;
  return true;
}

// "124" as bits 0, 1 and 3; false for anything but ascending digits 1 to 4.
bool read_countries(const char *text, unsigned *countries) {
  *countries = 0;
  // Starting below '1' lets the first digit pass, while the strict comparison refuses repeats such
  // as "11". "124" gives 1 + 2 + 8 = 11, and an empty column gives 0 and succeeds.
  char last = '0';
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '1' || *p > '4' || *p <= last) return false;
    *countries |= 1u << (*p - '1');
    last = *p;
  }
  return true;
}

// The list is returned as a pointer into the caller's line, so it must be copied before the next
// line is read. On failure the rule may be partly filled.
bool parse_rule(char *line, CountryRule *rule, const char **list) {
  char *c[META_COLUMNS];
  if (!split_columns(line, c)) return false;
  if (!read_number(c[0], 6, &rule->rule) || !read_number(c[1], 3, &rule->field)) return false;
  const size_t name_length = strlen(c[2]);
  if (name_length == 0 || name_length > FIELD_NAME_MAX) return false;
  copy_bounded(rule->name, sizeof rule->name, c[2], name_length);
  if (strcmp(c[3], "error") == 0)
    rule->error = true;
  else if (strcmp(c[3], "warning") == 0)
    rule->error = false;
  else
    return false;
  *list = c[5];
  // The length limit makes the list name fit ListRule's array uncut.
  return strlen(c[5]) <= FIELD_NAME_MAX && read_countries(c[4], &rule->countries);
}

}  // namespace

bool read_rule_meta(FILE *file, RuleMeta *meta, char *message, size_t message_size) {
  memset(meta, 0, sizeof *meta);
  char line[META_LINE_MAX + 2];
  unsigned long number = 0;
  bool header = false;
  while (fgets(line, sizeof line, file)) {
    ++number;
    size_t length = strlen(line);
    const bool ended = length > 0 && line[length - 1] == '\n';
    // A last line without a line feed is accepted as long as it does not fill the buffer.
    if (!ended && length == sizeof line - 1) {
      snprintf(message, message_size, "line %lu: longer than any line of the file", number);
      return false;
    }
    line[strcspn(line, "\r\n")] = '\0';
    // Comments may stand before or after the header. An empty line is not skipped and ends the
    // reading with an error.
    if (line[0] == '#') continue;
    if (!header) {
      if (strcmp(line, HEADER) != 0) {
        snprintf(message, message_size, "line %lu: not the header %s", number, HEADER);
        return false;
      }
      header = true;
      continue;
    }
    CountryRule rule;
    const char *list = "";
    if (!parse_rule(line, &rule, &list)) {
      snprintf(message, message_size, "line %lu: not a line of rule metadata", number);
      return false;
    }
    // Counts every parsed rule, including those that neither table keeps.
    ++meta->rule_count;
    // This comes before the country test because a rule may belong in both tables, and one with a
    // list but no countries would otherwise be lost.
    if (list[0] != '\0') {
      if (meta->list_rule_count == RULE_META_MAX) {
        snprintf(message, message_size, "line %lu: more than %d rules that check a list", number,
                 RULE_META_MAX);
        return false;
      }
      ListRule *l = &meta->list_rules[meta->list_rule_count++];
      l->rule = rule.rule;
      copy_bounded(l->list, sizeof l->list, list, strlen(list));
    }
    if (rule.countries == 0) continue;
    if (meta->country_rule_count == RULE_META_MAX) {
      snprintf(message, message_size, "line %lu: more than %d rules tied to countries", number,
               RULE_META_MAX);
      return false;
    }
    meta->country_rules[meta->country_rule_count++] = rule;
  }
  // fgets returns null both at the end of the file and on a read error.
  if (ferror(file)) {
    snprintf(message, message_size, "line %lu: cannot be read", number + 1);
    return false;
  }
  if (!header) {
    snprintf(message, message_size, "no header %s", HEADER);
    return false;
  }
  // Set last, so a failed read leaves it false even when the tables are partly filled.
  meta->present = true;
  return true;
}

const char *rule_list(const RuleMeta *meta, uint32_t rule) {
  for (int i = 0; i < meta->list_rule_count; ++i)
    if (meta->list_rules[i].rule == rule) return meta->list_rules[i].list;
  return nullptr;
}

// The table holds no rule with zero countries, so 0 is also the answer for a rule the file does
// not name.
unsigned rule_countries(const RuleMeta *meta, uint32_t rule) {
  for (int i = 0; i < meta->country_rule_count; ++i)
    if (meta->country_rules[i].rule == rule) return meta->country_rules[i].countries;
  return 0;
}
