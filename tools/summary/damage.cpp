// Damage of a whole file: patterns in a run's failures that point to one
// cause, most often a spreadsheet or an export, rather than to many faults.
// The scan sees each failure once, as the report is read, and keeps counts
// and one example of each pattern.
#include <cstring>

#include "explain.h"

namespace {

const char *const DAMAGE_IDS[DAMAGE_KINDS] = {
    "header-row", "leading-zeros", "date-form", "byte-order-mark", "tabs", "same-rules",
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// The value, blanks around it left out, is the field's name in any case.
bool is_field_name(const char *value, const char *name) {
  while (*value == ' ') ++value;
  size_t n = 0;
  for (; name[n] != '\0'; ++n)
    if (upper(value[n]) != name[n]) return false;
  for (const char *rest = value + n; *rest != '\0'; ++rest)
    if (*rest != ' ') return false;
  return n > 0;
}

// Counts the record once for the kind and keeps the first example.
void note(DamageScan *s, DamageKind kind, unsigned long line, const char *field, const char *value,
          const char *fix) {
  if (s->records[kind] > 0 && s->counted_line[kind] == line) return;
  if (s->records[kind] == 0) {
    copy_bounded(s->example_field[kind], sizeof s->example_field[kind], field, strlen(field));
    copy_bounded(s->example_value[kind], sizeof s->example_value[kind], value, strlen(value));
    copy_bounded(s->example_fix[kind], sizeof s->example_fix[kind], fix, strlen(fix));
  }
  ++s->records[kind];
  s->counted_line[kind] = line;
}

// Reads up to `most` digits, at least `least`; the count read, or 0.
size_t read_number(const char *p, size_t least, size_t most, unsigned *number) {
  size_t n = 0;
  unsigned value = 0;
  while (n < most && is_digit(p[n])) value = value * 10 + (unsigned)(p[n++] - '0');
  if (n < least || is_digit(p[n])) return 0;
  *number = value;
  return n;
}

// A date written as D/M/YYYY, D-M-YYYY, D.M.YYYY or YYYY-MM-DD (one or two
// digits for the day and month), put into the records' form YYYYMMDD.
// Day-first is taken where both readings are dates, as the institutions'
// spreadsheets write it; a first number above 12 with a second one up to 12
// is read as a month-first date. False for anything else.
bool other_date_form(const char *value, char *yyyymmdd, size_t size) {
  unsigned a, b, c;
  const char *p = value;
  size_t n = read_number(p, 1, 4, &a);
  if (n == 0 || (p[n] != '/' && p[n] != '-' && p[n] != '.')) return false;
  const char separator = p[n];
  const bool year_first = n == 4;
  if (n == 3) return false;
  p += n + 1;
  n = read_number(p, 1, 2, &b);
  if (n == 0 || p[n] != separator) return false;
  p += n + 1;
  n = read_number(p, year_first ? 1 : 4, year_first ? 2 : 4, &c);
  if (n == 0 || p[n] != '\0') return false;
  unsigned year = year_first ? a : c, month = b, day = year_first ? c : a;
  if (!year_first && month > 12 && day <= 12) {
    const unsigned t = month;
    month = day;
    day = t;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1000) return false;
  snprintf(yyyymmdd, size, "%04u%02u%02u", year, month, day);
  return true;
}

// The list's code that the digits become with leading zeros put back, or
// null.
const ValidEntry *with_zeros(const ValidEntries *v, const EntryList *list, const char *value) {
  const size_t length = strlen(value);
  if (length == 0 || length >= CODE_MAX) return nullptr;
  for (size_t i = 0; i < length; ++i)
    if (!is_digit(value[i])) return nullptr;
  char padded[CODE_MAX + 1];
  for (size_t zeros = 1; length + zeros <= CODE_MAX; ++zeros) {
    memset(padded, '0', zeros);
    memcpy(padded + zeros, value, length + 1);
    const ValidEntry *e = find_code(v, list, padded);
    if (e) return e;
  }
  return nullptr;
}

const char *records_word(unsigned long n) {
  return n == 1 ? "record" : "records";
}

void add_finding(DamageScan *s, DamageKind kind, unsigned long records, const char *text) {
  DamageFinding *f = &s->findings[s->finding_count++];
  f->kind = kind;
  f->id = DAMAGE_IDS[kind];
  f->records = records;
  copy_bounded(f->text, sizeof f->text, text, strlen(text));
}

// True when the record code (RECID) failed in every one of the records: the
// file is not of this program's records, and the other patterns of its
// values are the wrong layout's.
bool record_code_fails_everywhere(const DamageScan *s, unsigned long records) {
  for (int i = 0; i < s->rule_count; ++i)
    if (s->rule_records[i] == records && strcmp(s->rule_field[i], "RECID") == 0) return true;
  return false;
}

}  // namespace

void damage_start(DamageScan *s, const ValidEntries *entries, const RuleMeta *meta) {
  memset(s, 0, sizeof *s);
  s->entries = entries;
  s->meta = meta;
}

void damage_failure(DamageScan *s, unsigned long line, uint32_t rule, const char *field_name,
                    const char *value) {
  if (line == 1 && is_field_name(value, field_name)) {
    const size_t used = strlen(s->header_example);
    if (s->header_names < 3)
      snprintf(s->header_example + used, sizeof s->header_example - used, "%s%s",
               used > 0 ? ", " : "", field_name);
    ++s->header_names;
  }
  char date[16];
  if (other_date_form(value, date, sizeof date))
    note(s, DAMAGE_DATE_FORM, line, field_name, value, date);
  const char *list_name = s->meta ? rule_list(s->meta, rule) : nullptr;
  if (list_name && s->entries) {
    const EntryList *list = find_code_list(s->entries, list_name);
    const ValidEntry *e = list ? with_zeros(s->entries, list, value) : nullptr;
    if (e) note(s, DAMAGE_LEADING_ZEROS, line, field_name, value, e->code);
  }
  int i = 0;
  while (i < s->rule_count && s->rule[i] != rule) ++i;
  if (i == s->rule_count) {
    if (i == RULES_MAX) return;
    ++s->rule_count;
    s->rule[i] = rule;
    copy_bounded(s->rule_field[i], sizeof s->rule_field[i], field_name, strlen(field_name));
  }
  if (s->rule_records[i] == 0 || s->rule_last_line[i] != line) ++s->rule_records[i];
  s->rule_last_line[i] = line;
}

void damage_failure_row(DamageScan *s, const FailureRow &row) {
  char name[FIELD_NAME_MAX + 1], value[VALUE_MAX + 1];
  copy_bounded(name, sizeof name, row.name, row.name_length);
  copy_bounded(value, sizeof value, row.value, row.value_length);
  damage_failure(s, row.line, row.rule, name, value);
}

void damage_structure_error(DamageScan *s, unsigned long line, const char *message) {
  const char ILLEGAL[] = "Illegal character (";
  if (strncmp(message, ILLEGAL, sizeof ILLEGAL - 1) != 0) return;
  const unsigned char c = (unsigned char)message[sizeof ILLEGAL - 1];
  if (message[sizeof ILLEGAL] != ')') return;
  if (c == '\t') note(s, DAMAGE_TABS, line, "", "", "");
  // The bytes of a byte-order mark: EF BB BF, or FF FE / FE FF, within the
  // first three characters of the file.
  const bool at_start = strstr(message, " Line 1 at position 1.") ||
                        strstr(message, " Line 1 at position 2.") ||
                        strstr(message, " Line 1 at position 3.");
  if (line == 1 && at_start && (c == 0xEF || c == 0xBB || c == 0xBF || c == 0xFF || c == 0xFE))
    note(s, DAMAGE_BYTE_ORDER_MARK, line, "", "", "");
}

void damage_finish(DamageScan *s, unsigned long records) {
  s->finding_count = 0;
  if (records >= 3 && record_code_fails_everywhere(s, records)) {
    s->records[DAMAGE_LEADING_ZEROS] = 0;
    s->records[DAMAGE_DATE_FORM] = 0;
  }
  char text[DAMAGE_TEXT_MAX + 1];
  // Two field names in the first line are no chance: a value that is its
  // own field's name is allowed in no field.
  if (s->header_names >= 2) {
    snprintf(text, sizeof text,
             "The first record looks like a header row: %lu of its values are field names (%s%s). "
             "Delete the first line, or export the file without column headings.",
             s->header_names, s->header_example, s->header_names > 3 ? ", ..." : "");
    add_finding(s, DAMAGE_HEADER_ROW, 1, text);
  }
  unsigned long n = s->records[DAMAGE_LEADING_ZEROS];
  if (n > 0) {
    snprintf(text, sizeof text,
             "%lu %s %s codes that lost their leading zeros (%s %s: %s). A spreadsheet read the "
             "codes as numbers: format their columns as text and export the file again, or put "
             "the zeros back.",
             n, records_word(n), n == 1 ? "holds" : "hold", s->example_field[DAMAGE_LEADING_ZEROS],
             s->example_value[DAMAGE_LEADING_ZEROS], s->example_fix[DAMAGE_LEADING_ZEROS]);
    add_finding(s, DAMAGE_LEADING_ZEROS, n, text);
  }
  n = s->records[DAMAGE_DATE_FORM];
  if (n > 0) {
    snprintf(text, sizeof text,
             "%lu %s %s dates in another form than YYYYMMDD (%s %s: %s). A spreadsheet wrote the "
             "dates in its own form: give the date columns the custom format yyyymmdd and export "
             "the file again.",
             n, records_word(n), n == 1 ? "holds" : "hold", s->example_field[DAMAGE_DATE_FORM],
             s->example_value[DAMAGE_DATE_FORM], s->example_fix[DAMAGE_DATE_FORM]);
    add_finding(s, DAMAGE_DATE_FORM, n, text);
  }
  if (s->records[DAMAGE_BYTE_ORDER_MARK] > 0)
    add_finding(s, DAMAGE_BYTE_ORDER_MARK, 1,
                "The file begins with a byte-order mark, which a spreadsheet's \"CSV UTF-8\" or a "
                "Unicode save puts there: save the file again as plain comma-separated text "
                "(\"CSV\", not \"CSV UTF-8\").");
  n = s->records[DAMAGE_TABS];
  if (n > 0) {
    snprintf(text, sizeof text,
             "%lu %s %s tabs, so the file looks tab-separated but was checked as comma-separated: "
             "run the validator with -tt, or save the file again as comma-separated text.",
             n, n == 1 ? "line" : "lines", n == 1 ? "holds" : "hold");
    add_finding(s, DAMAGE_TABS, n, text);
  }
  // Every record failing the same rules: one cause for the whole file.
  // Three records at least, as two alike may be chance; and not when the
  // lost zeros or the dates above already touch every record.
  if (records < 3 || s->records[DAMAGE_LEADING_ZEROS] == records ||
      s->records[DAMAGE_DATE_FORM] == records)
    return;
  int same = 0;
  bool by_country = true, record_code = false;
  char rules[SAME_RULES_MAX * (7 + FIELD_NAME_MAX + 2) + 8] = "";
  for (int i = 0; i < s->rule_count; ++i) {
    if (s->rule_records[i] != records) continue;
    const size_t used = strlen(rules);
    if (same < SAME_RULES_MAX)
      snprintf(rules + used, sizeof rules - used, "%s%06u %s", used > 0 ? ", " : "", s->rule[i],
               s->rule_field[i]);
    else if (same == SAME_RULES_MAX)
      snprintf(rules + used, sizeof rules - used, ", ...");
    ++same;
    by_country = by_country && s->meta && rule_countries(s->meta, s->rule[i]) != 0;
    record_code = record_code || strcmp(s->rule_field[i], "RECID") == 0;
  }
  if (same == 0) return;
  const char *cause =
      record_code ? "The record code fails in every record: check the file with the program of its "
                    "records (57026 for contract records, 57025 for person records)."
      : by_country
          ? "These rules depend on the country: check that the run was given the "
            "institution's country switch (-g1 England, -g2 Scotland, -g3 Wales, -g4 "
            "Northern Ireland)."
          : "Check that the file was checked by the program of its records (57026 for "
            "contract records, 57025 for person records) and with the institution's country "
            "switch (-g1 England, -g2 Scotland, -g3 Wales, -g4 Northern Ireland).";
  snprintf(text, sizeof text,
           "Every one of the %lu records fails the same %d %s (%s): one cause for the whole "
           "file, most likely the wrong program for the file or the wrong country. %s",
           records, same, same == 1 ? "rule" : "rules", rules, cause);
  add_finding(s, DAMAGE_SAME_RULES, records, text);
}
