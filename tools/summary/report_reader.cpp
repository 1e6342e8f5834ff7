// The reader of a -uc error report: its header, its failure lines and the
// data structure errors a run may have written between them.
//
// A failure line of the contract record reads
//   00000001,"0911446623371",C0000001,004,STAFFID,030949,0099,"<0911446623371>","Character 13 ..."
// and of the person record the same without the contract identifier. The
// validators write each line as CSV: the ID, the value and the rule text in
// quotes with their quotes doubled, the contract ID in quotes when it holds a
// comma, a quote, CR or LF. A line is read that way first.
//
// Reports of earlier validators escaped nothing, so their identifiers and
// values may hold commas and quotes that do not read as CSV. Such a line is
// read by the fixed shape of its columns instead: ",FFF,NAME,RRRRRR,SSSS,\"<"
// cannot occur in the identifiers, which are at most 16 and 20 characters
// long and bounded by a quote and a comma, and the rule text, written by the
// validators, holds no quote. (A line of such a report that also reads as
// CSV, a value holding "" for instance, is read as CSV.)
#include <cstring>

#include "summary.h"

namespace {

const char CONTRACT_HEADER[] =
    "Record,ID,Contract ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule";
const char PERSON_HEADER[] = "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule";
const char STRUCTURE_MARK[] = ": Data Structure Error";
// The longest structure error message runs over two more lines.
constexpr int STRUCTURE_CONTINUATION_LINES = 2;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || is_digit(c);
}

// Reads exactly count digits at p; false when one is not a digit.
bool read_digits(const char *p, int count, uint32_t *number) {
  uint32_t n = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_digit(p[i])) return false;
    n = n * 10 + (uint32_t)(p[i] - '0');
  }
  *number = n;
  return true;
}

// Matches ",FFF,NAME,RRRRRR,SSSS,\"<" at p (NAME of 2 to 8 capitals and
// digits); on a match returns its length and fills the columns.
size_t match_middle(const char *p, FailureRow *f) {
  if (p[0] != ',' || !read_digits(p + 1, 3, &f->field) || p[4] != ',') return 0;
  const char *name = p + 5;
  size_t n = 0;
  while (n <= FIELD_NAME_MAX && is_name_char(name[n])) ++n;
  if (n < 2 || n > FIELD_NAME_MAX || name[n] != ',') return 0;
  const char *rest = name + n + 1;
  if (!read_digits(rest, 6, &f->rule) || rest[6] != ',') return 0;
  if (!read_digits(rest + 7, 4, &f->severity) || strncmp(rest + 11, ",\"<", 3) != 0) return 0;
  f->name = name;
  f->name_length = n;
  return (size_t)(rest + 14 - p);
}

// Splits "ID\",CID" at the first closing quote that leaves both within their
// widths.
bool split_identifiers(const char *p, size_t length, FailureRow *f) {
  for (size_t q = 0; q + 1 < length && q <= ID_MAX; ++q) {
    if (p[q] != '"' || p[q + 1] != ',') continue;
    size_t contract_length = length - q - 2;
    if (contract_length > CONTRACT_ID_MAX) continue;
    f->id = p;
    f->id_length = q;
    f->contract_id = p + q + 2;
    f->contract_id_length = contract_length;
    return true;
  }
  return false;
}

// One field of a CSV line: its text (its quotes undone) and whether it was
// quoted.
struct CsvField {
  const char *text;
  size_t length;
  bool quoted;
};

// The columns of a failure line, the contract's nine.
constexpr int CSV_COLUMNS_MAX = 9;

// Splits the line as CSV into at most CSV_COLUMNS_MAX fields, undoing the
// quotes in place; the count of fields, or -1 when the line is not CSV (a
// quote inside an unquoted field or after a closing quote, a quote left open,
// or more fields than a failure line has).
int split_csv(char *line, size_t length, CsvField *fields) {
  int count = 0;
  size_t p = 0;
  for (;;) {
    if (count == CSV_COLUMNS_MAX) return -1;
    CsvField *field = &fields[count++];
    field->quoted = p < length && line[p] == '"';
    if (field->quoted) {
      char *to = line + p;  // the text, written over its quoted form
      field->text = to;
      for (++p;; ++p) {
        if (p == length) return -1;
        if (line[p] == '"') {
          if (p + 1 < length && line[p + 1] == '"') {
            *to++ = '"';
            ++p;
            continue;
          }
          ++p;
          break;
        }
        *to++ = line[p];
      }
      field->length = (size_t)(to - field->text);
    } else {
      field->text = line + p;
      while (p < length && line[p] != ',') {
        if (line[p] == '"') return -1;
        ++p;
      }
      field->length = (size_t)(line + p - field->text);
    }
    if (p == length) return count;
    if (line[p] != ',') return -1;
    ++p;
  }
}

bool all_digits(const CsvField &field, size_t least, size_t most) {
  if (field.quoted || field.length < least || field.length > most) return false;
  for (size_t i = 0; i < field.length; ++i)
    if (!is_digit(field.text[i])) return false;
  return true;
}

uint32_t number_of(const CsvField &field) {
  uint32_t n = 0;
  for (size_t i = 0; i < field.length; ++i) n = n * 10 + (uint32_t)(field.text[i] - '0');
  return n;
}

// The line as CSV, copied into the scratch buffer, whose undone quotes the
// columns then point into; false when it does not read as a failure line.
bool parse_csv_failure(RecordKind kind, const char *line, size_t length, char *scratch,
                       FailureRow *f) {
  memcpy(scratch, line, length);
  CsvField c[CSV_COLUMNS_MAX];
  const int expected = kind == RECORD_CONTRACT ? 9 : 8;
  if (split_csv(scratch, length, c) != expected) return false;
  const CsvField *contract = kind == RECORD_CONTRACT ? &c[2] : nullptr;
  const CsvField *rest = kind == RECORD_CONTRACT ? &c[3] : &c[2];
  const CsvField &field = rest[0], &name = rest[1], &rule = rest[2], &severity = rest[3];
  const CsvField &value = rest[4], &text = rest[5];
  if (!all_digits(c[0], 8, 10) || !c[1].quoted || c[1].length > ID_MAX) return false;
  if (contract && contract->length > CONTRACT_ID_MAX) return false;
  if (!all_digits(field, 3, 3) || !all_digits(rule, 6, 6) || !all_digits(severity, 4, 4))
    return false;
  if (name.quoted || name.length < 2 || name.length > FIELD_NAME_MAX) return false;
  for (size_t i = 0; i < name.length; ++i)
    if (!is_name_char(name.text[i])) return false;
  if (!value.quoted || value.length < 2 || value.text[0] != '<' ||
      value.text[value.length - 1] != '>' || value.length - 2 > VALUE_MAX)
    return false;
  if (!text.quoted || text.length > RULE_TEXT_MAX) return false;
  f->line = 0;
  for (size_t i = 0; i < c[0].length; ++i)
    f->line = f->line * 10 + (unsigned long)(c[0].text[i] - '0');
  f->id = c[1].text;
  f->id_length = c[1].length;
  f->contract_id = contract ? contract->text : "";
  f->contract_id_length = contract ? contract->length : 0;
  f->field = number_of(field);
  f->name = name.text;
  f->name_length = name.length;
  f->rule = number_of(rule);
  f->severity = number_of(severity);
  f->value = value.text + 1;
  f->value_length = value.length - 2;
  f->text = text.text;
  f->text_length = text.length;
  return f->field != 0;
}

// Parses a failure line of the earlier form by the shape of its columns; on
// failure sets the reason.
bool parse_failure(RecordKind kind, const char *line, size_t length, FailureRow *f,
                   const char **reason) {
  size_t p = 0;
  f->line = 0;
  while (p < length && is_digit(line[p]) && p < 10) f->line = f->line * 10 + (line[p++] - '0');
  if (p < 8 || p >= length || line[p] != ',' || line[p + 1] != '"') {
    *reason = "no line number of eight digits and a quoted ID at its start";
    return false;
  }
  const size_t ids = p + 2;
  size_t middle = ids, middle_length = 0;
  for (; middle < length; ++middle) {
    middle_length = match_middle(line + middle, f);
    if (middle_length != 0) break;
  }
  if (middle_length == 0) {
    *reason = "no field number, field name, rule and severity columns";
    return false;
  }
  const size_t ids_length = middle - ids;
  if (kind == RECORD_CONTRACT) {
    if (!split_identifiers(line + ids, ids_length, f)) {
      *reason = "no ID of up to 16 characters and contract ID of up to 20";
      return false;
    }
  } else {
    if (ids_length == 0 || line[middle - 1] != '"' || ids_length - 1 > ID_MAX) {
      *reason = "no ID of up to 16 characters";
      return false;
    }
    f->id = line + ids;
    f->id_length = ids_length - 1;
    f->contract_id = "";
    f->contract_id_length = 0;
  }
  // The rule text is the last quoted column and holds no quote.
  const size_t value = middle + middle_length;
  size_t text = length;
  if (length > value && line[length - 1] == '"') {
    text = length - 1;
    while (text > value && line[text - 1] != '"') --text;
  }
  if (text == length || text < value + 4 || strncmp(line + text - 4, ">\",\"", 4) != 0) {
    *reason = "no value in \"<...>\" followed by a quoted rule text";
    return false;
  }
  f->value = line + value;
  f->value_length = text - 4 - value;
  f->text = line + text;
  f->text_length = length - 1 - text;
  if (f->value_length > VALUE_MAX) {
    *reason = "a value longer than the report's 44 characters";
    return false;
  }
  if (f->text_length > RULE_TEXT_MAX) {
    *reason = "a rule text longer than 499 characters";
    return false;
  }
  if (f->field == 0) {
    *reason = "field number 000";
    return false;
  }
  return true;
}

RuleSummary *find_rule(ReportSummary *s, uint32_t rule) {
  for (int i = 0; i < s->rule_count; ++i)
    if (s->rules[i].rule == rule) return &s->rules[i];
  if (s->rule_count == RULES_MAX) return nullptr;
  RuleSummary *r = &s->rules[s->rule_count++];
  memset(r, 0, sizeof *r);
  r->rule = rule;
  return r;
}

bool count_failure(ReportSummary *s, const FailureRow &f, const FailureSink *sink,
                   const char **reason) {
  RuleSummary *r = find_rule(s, f.rule);
  if (!r) {
    *reason = "more different rules than the 256 a page can show";
    return false;
  }
  if (r->count == 0) {
    r->field = f.field;
    copy_bounded(r->field_name, sizeof r->field_name, f.name, f.name_length);
    copy_bounded(r->text, sizeof r->text, f.text, f.text_length);
    r->first_line = f.line;
  }
  r->severity = f.severity;
  r->last_line = f.line;
  ++r->count;
  if (r->examples_kept < EXAMPLES_PER_RULE) {
    Example *e = &r->examples[r->examples_kept++];
    e->line = f.line;
    copy_bounded(e->id, sizeof e->id, f.id, f.id_length);
    copy_bounded(e->contract_id, sizeof e->contract_id, f.contract_id, f.contract_id_length);
    copy_bounded(e->value, sizeof e->value, f.value, f.value_length);
  }
  FieldSummary *field = &s->fields[f.field];
  if (field->count == 0) copy_bounded(field->name, sizeof field->name, f.name, f.name_length);
  ++field->count;
  ++s->failure_lines;
  if (f.severity >= 10)
    ++s->errors;
  else
    ++s->warnings;
  histogram_add(&s->along, f.line);
  const bool new_record = s->failing_records == 0 || f.line != s->last_failing_line;
  if (new_record) ++s->failing_records;
  // A record's failures stand together in the report.
  if (new_record) s->last_record_has_error = false;
  if (f.severity >= 10 && !s->last_record_has_error) {
    ++s->error_records;
    s->last_record_has_error = true;
  }
  s->last_failing_line = f.line;
  return !sink || sink->take(sink->context, f, (int)(r - s->rules), reason);
}

// "NAME Line 00000007: Data Structure Error MESSAGE": returns the message and
// sets the line number, or returns null.
const char *structure_error_message(const char *line, unsigned long *line_number) {
  const char *mark = strstr(line, STRUCTURE_MARK);
  if (!mark) return nullptr;
  const char *digits = mark;
  while (digits > line && is_digit(digits[-1])) --digits;
  if (mark - digits < 8 || digits - line < 6 || strncmp(digits - 6, " Line ", 6) != 0)
    return nullptr;
  unsigned long n = 0;
  for (const char *p = digits; p < mark; ++p) n = n * 10 + (unsigned long)(*p - '0');
  *line_number = n;
  const char *message = mark + sizeof STRUCTURE_MARK - 1;
  return *message == ' ' ? message + 1 : message;
}

// The data file that "NAME Line 00000007: Data Structure Error" names, its
// padding to 16 characters taken off.
// (The line was read as a structure error, so its mark and line number are
// there.)
void structure_data_file(const char *line, ReportSummary *s) {
  const char *end = strstr(line, STRUCTURE_MARK);
  while (end > line && is_digit(end[-1])) --end;
  end -= 6;  // " Line "
  while (end > line && end[-1] == ' ') --end;
  copy_bounded(s->structure_data_file, sizeof s->structure_data_file, line, (size_t)(end - line));
}

void append_structure_text(StructureError *e, const char *text) {
  size_t used = strlen(e->text);
  if (used > 0 && used < sizeof e->text - 1 && *text != '\0') e->text[used++] = ' ';
  copy_bounded(e->text + used, sizeof e->text - used, text, strlen(text));
}

}  // namespace

void copy_bounded(char *to, size_t size, const char *from, size_t length) {
  if (size == 0) return;
  size_t n = length < size - 1 ? length : size - 1;
  memcpy(to, from, n);
  to[n] = '\0';
}

void histogram_widen(LineHistogram *h) {
  for (int i = 0; i < LINE_BUCKETS / 2; ++i) h->counts[i] = h->counts[2 * i] + h->counts[2 * i + 1];
  for (int i = LINE_BUCKETS / 2; i < LINE_BUCKETS; ++i) h->counts[i] = 0;
  h->width *= 2;
}

void histogram_add(LineHistogram *h, unsigned long line) {
  const unsigned long index = line == 0 ? 0 : line - 1;
  while (index / h->width >= (unsigned long)LINE_BUCKETS) histogram_widen(h);
  ++h->counts[index / h->width];
}

RecordKind report_kind(FILE *report) {
  char line[sizeof CONTRACT_HEADER + 2];
  RecordKind kind = RECORD_UNKNOWN;
  if (fgets(line, sizeof line, report)) {
    line[strcspn(line, "\r\n")] = '\0';
    if (strcmp(line, CONTRACT_HEADER) == 0) kind = RECORD_CONTRACT;
    if (strcmp(line, PERSON_HEADER) == 0) kind = RECORD_PERSON;
  }
  rewind(report);
  return kind;
}

bool read_report(FILE *report, ReportSummary *s, const FailureSink *sink, char *message,
                 size_t message_size) {
  memset(s, 0, sizeof *s);
  s->along.width = 1;
  char line[REPORT_LINE_MAX + 2];
  static char scratch[REPORT_LINE_MAX + 2];  // a line read as CSV
  unsigned long number = 0;
  int continuation_left = 0;  // lines of the last structure error still to come
  StructureError *open_error = nullptr;
  while (fgets(line, sizeof line, report)) {
    ++number;
    size_t length = strlen(line);
    const bool ended = length > 0 && line[length - 1] == '\n';
    if (ended) {
      line[--length] = '\0';
    } else if (length == sizeof line - 1) {
      snprintf(message, message_size, "line %lu: longer than any line of a -uc report", number);
      return false;
    }
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    const char *reason = nullptr;
    if (number == 1) {
      if (strcmp(line, CONTRACT_HEADER) == 0) {
        s->kind = RECORD_CONTRACT;
      } else if (strcmp(line, PERSON_HEADER) == 0) {
        s->kind = RECORD_PERSON;
      } else {
        snprintf(message, message_size,
                 "line 1: not the header of a -uc error report (run the validator with -uc)");
        return false;
      }
      s->has_header = true;
      continue;
    }
    if (length == 0) {
      continuation_left = 0;
      continue;
    }
    FailureRow f;
    if (parse_csv_failure(s->kind, line, length, scratch, &f) ||
        parse_failure(s->kind, line, length, &f, &reason)) {
      continuation_left = 0;
      if (!count_failure(s, f, sink, &reason)) {
        snprintf(message, message_size, "line %lu: %s", number, reason);
        return false;
      }
      continue;
    }
    unsigned long structure_line = 0;
    const char *structure_text = structure_error_message(line, &structure_line);
    if (structure_text) {
      if (s->structure_errors++ == 0) structure_data_file(line, s);
      s->last_structure_line = structure_line;
      open_error = nullptr;
      if (s->structure_errors_kept < STRUCTURE_ERRORS_SHOWN) {
        open_error = &s->structure[s->structure_errors_kept++];
        open_error->line = structure_line;
        copy_bounded(open_error->text, sizeof open_error->text, structure_text,
                     strlen(structure_text));
      }
      if (sink && sink->structure) sink->structure(sink->context, structure_line, structure_text);
      continuation_left = STRUCTURE_CONTINUATION_LINES;
      continue;
    }
    if (continuation_left > 0) {
      --continuation_left;
      if (open_error) append_structure_text(open_error, line);
      if (sink && sink->structure) sink->structure(sink->context, s->last_structure_line, line);
      continue;
    }
    // A run that stopped while it wrote its report (a full disk) leaves its
    // last line cut short, without its line end.
    if (!ended && number > 1) {
      s->cut_last_line = number;
      break;
    }
    snprintf(message, message_size, "line %lu: not a line of a -uc error report: %s", number,
             reason);
    return false;
  }
  if (ferror(report)) {
    snprintf(message, message_size, "line %lu: cannot be read", number + 1);
    return false;
  }
  return true;
}
