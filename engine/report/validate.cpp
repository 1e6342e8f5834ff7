// Field validation and the failure line in every report layout.
//
// validate_field calls the current field's handler, writes the failure (or,
// with -v, every result) in the layout the switches choose, and counts it
// against its rule and in the run's error or warning count.
#include <cstdio>
#include <cstring>

#include "base/text_line.h"
#include "checks/rule_support.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "input/fields.h"
#include "input/line.h"
#include "report/report.h"
#include "report/rule_texts.h"

ReportFiles report_files;
ReportCounts report_counts;

namespace {

enum {
  ID_WIDTH = 16,
  CONTRACT_ID_WIDTH = 20,
  DATA_WIDTH = 127,  // separated input
  SHOWN_VALUE_WIDTH = 41,
  ERROR_SEVERITY = 10,
  COLUMN_SIZE = 1024
};

// The columns of one failure line, taken from the current line.
struct FailureLine {
  unsigned long line_number;
  char id[ID_WIDTH + 1];
  char contract_id[CONTRACT_ID_WIDTH + 1];
  const FLD *field;
  uint32_t rule;
  uint32_t severity;
  char data[COLUMN_SIZE];
  char institution[COLUMN_SIZE];  // X1 and X2
  char bracketed[1 + SHOWN_VALUE_WIDTH + 4 + 1];
};

FailureLine failure;

void copy_bounded(char *to, size_t size, const char *from) {
  size_t n = 0;
  while (n + 1 < size && from[n] != '\0') {
    to[n] = from[n];
    ++n;
  }
  to[n] = '\0';
}

// The field as written in a separated line (the line the field access
// reads): from its start to the NUL that the split put after it.
void copy_separated_value(char *to, size_t size, const FLD *field) {
  if (field->start >= LINE_BUFFER_SIZE) {
    to[0] = '\0';
    return;
  }
  size_t room = LINE_BUFFER_SIZE - field->start;
  if (size > room + 1) size = room + 1;
  copy_bounded(to, size, line_context.line + field->start);
}

// "<value>", or "<" with the first 41 characters and "...>" for a longer one.
// Put together by hand (text_line.h), as every failure line is.
void bracket_value(void) {
  TextLine line = text_line(failure.bracketed, sizeof failure.bracketed);
  const size_t n = strlen(failure.data);
  put_char(line, '<');
  put_chars(line, failure.data, n < (size_t)SHOWN_VALUE_WIDTH ? n : (size_t)SHOWN_VALUE_WIDTH);
  put_text(line, n <= SHOWN_VALUE_WIDTH ? ">" : "...>");
}

// The line's columns are read only when a line is written; handlers read the
// current line and never change it, so the values are those it held before
// the handler ran.
void take_columns(uint32_t index, uint32_t rule, uint32_t severity, uint32_t line_number) {
  const RecordDefinition *def = record_definition;
  const FLD *field = &def->fields[index];
  failure.line_number = line_number;
  failure.field = field;
  failure.rule = rule;
  failure.severity = severity;
  copy_bounded(failure.id, sizeof failure.id, field_text(def->staff_id_field));
  failure.contract_id[0] = '\0';
  if (def->contract_id_field < def->field_count)
    copy_bounded(failure.contract_id, sizeof failure.contract_id,
                 field_text(def->contract_id_field));
  if (run_options.input_type == INPUT_FIXED)
    copy_bounded(failure.data, sizeof failure.data, field_text(index));
  else
    copy_separated_value(failure.data, DATA_WIDTH + 1, field);
  if (def->institution_columns)
    copy_bounded(failure.institution, sizeof failure.institution, field_text(FIELD_INSTID));
  else
    copy_bounded(failure.institution, sizeof failure.institution, "    ");
  bracket_value();
  handler_report.rule_message[RULE_MESSAGE_SIZE - 1] = '\0';
}

// The columns that the hand-made lines begin with, each followed by a blank:
// "%08lu %-16s [%-20s ]%03u %-8s %06u %04u ".
static void put_failure_start(TextLine &line, const FailureLine &f, bool contract_id) {
  put_number(line, f.line_number, 8);
  put_char(line, ' ');
  put_padded(line, f.id, 16);
  put_char(line, ' ');
  if (contract_id) {
    put_padded(line, f.contract_id, 20);
    put_char(line, ' ');
  }
  put_number(line, f.field->number, 3);
  put_char(line, ' ');
  put_padded(line, f.field->name, 8);
  put_char(line, ' ');
  put_number(line, f.rule, 6);
  put_char(line, ' ');
  put_number(line, f.severity, 4);
  put_char(line, ' ');
}

// The plain layout: also the batch detail line of a record without the
// Contract ID column.
// "%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\n", put
// together by hand (text_line.h): the layout of every failure of a default
// run.
char plain_line[4 * COLUMN_SIZE];
// The columns but the short text (at most 32 characters) are bounded by
// their buffers.
static_assert(sizeof plain_line > 80 + sizeof failure.id + sizeof FLD::name + 32 +
                                      sizeof failure.data + 2 * sizeof failure.institution,
              "the longest line fits");

void write_plain_line(FILE *report) {
  const FailureLine &f = failure;
  TextLine line = text_line(plain_line, sizeof plain_line);
  put_failure_start(line, f, false);
  put_text(line, rule_short_text(f.rule));
  put_text(line, " <");
  put_text(line, f.data);
  put_text(line, ">        ");
  put_text(line, f.institution);
  put_text(line, "        ");
  put_text(line, f.institution);
  put_char(line, '\n');
  fwrite(line.text, 1, line.length, report);
}

void write_batch_detail(FILE *file) {
  const FailureLine &f = failure;
  if (record_has_contract_id())
    fprintf(file, "%08lu %-16s %-20s %03u %-8s %06u %04u %s <%s>        %s        %s\n",
            f.line_number, f.id, f.contract_id, f.field->number, f.field->name, f.rule, f.severity,
            rule_short_text(f.rule), f.data, f.institution, f.institution);
  else
    write_plain_line(file);
}

// Batch mode: every failing field goes to standard error, errors to the
// errors file, warnings (up to the warning limit) to the warnings file.
void write_batch_failure(void) {
  const FailureLine &f = failure;
  fprintf(report_files.error_report, "%011lu%011lu%-16s%03u%-8s%06u%04u%-40s\n",
          (unsigned long)run_options.batch_number, f.line_number, f.id, f.field->number,
          f.field->name, f.rule, f.severity, f.data);
  if (f.severity >= ERROR_SEVERITY && f.rule != 0) write_batch_detail(report_files.errors);
  if (f.severity < ERROR_SEVERITY && f.rule != 0 &&
      report_counts.warning_count < run_options.max_warnings)
    write_batch_detail(report_files.warnings);
  if (report_counts.warning_count == run_options.max_warnings &&
      !report_counts.warning_limit_noted) {
    report_counts.warning_limit_noted = 1;
    fprintf(report_files.warnings, "\nNo of Warnings has reached %u\n ",
            report_counts.warning_count);
  }
}

void write_database_line(FILE *report) {
  const FailureLine &f = failure;
  fprintf(report, "%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s\n", f.line_number,
          f.id, f.field->number, f.field->name, f.rule, f.severity, rule_short_text(f.rule), f.data,
          f.institution, f.institution);
}

void write_raw_line(FILE *report) {
  const FailureLine &f = failure;
  fprintf(report, "%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s\n", f.line_number, f.id,
          record_definition->record_number, f.field->number, f.field->name, f.rule, f.severity,
          rule_short_text(f.rule), f.data, f.institution, f.institution);
}

// "%08lu %-16s[ %-20s] %03u %-8s %06u %04u %-40s %-500s\n", put together
// by hand (text_line.h): the layout of every failure of a default run.
char fixed_full_text[2048];
static_assert(sizeof fixed_full_text > 80 + sizeof failure.id + sizeof failure.contract_id +
                                           sizeof FLD::name + sizeof failure.bracketed + 40 +
                                           RULE_MESSAGE_SIZE,
              "the longest line fits");

void write_fixed_full_text_line(FILE *report) {
  const FailureLine &f = failure;
  TextLine line = text_line(fixed_full_text, sizeof fixed_full_text);
  put_failure_start(line, f, record_has_contract_id());
  put_padded(line, f.bracketed, 40);
  put_char(line, ' ');
  put_padded(line, handler_report.rule_message, 500);
  put_char(line, '\n');
  fwrite(line.text, 1, line.length, report);
}

// The comma-separated layout is CSV as spreadsheets read it: the ID, the
// value and the rule text always stand in quotes, so a quote inside them is
// doubled; the contract ID is put in quotes (its quotes doubled) only when it
// holds a comma, a quote, CR or LF. The line number, field number, name, rule
// and severity never hold any of these. A column that needs none of it is
// written as it is, so that a report of plain values reads as it always has.
struct CsvColumns {
  char id[2 * ID_WIDTH + 1];
  char contract_id[2 + 2 * CONTRACT_ID_WIDTH + 1];
  char bracketed[2 * sizeof failure.bracketed];
  char message[2 * RULE_MESSAGE_SIZE];
};

CsvColumns csv;

// The text with each quote doubled, as it stands inside a quoted field; the
// text itself when it holds no quote. The copy stops before a character that
// would not fit whole (the buffers hold every text doubled).
const char *inside_quotes(const char *text, char *to, size_t size) {
  if (!strchr(text, '"')) return text;
  size_t n = 0;
  for (; *text != '\0'; ++text) {
    const size_t width = *text == '"' ? 2 : 1;
    if (n + width >= size) break;
    to[n++] = *text;
    if (*text == '"') to[n++] = '"';
  }
  to[n] = '\0';
  return to;
}

// A column written without quotes unless it needs them.
const char *csv_field(const char *text, char *to, size_t size) {
  if (text[strcspn(text, ",\"\r\n")] == '\0') return text;
  to[0] = '"';
  const char *inside = inside_quotes(text, to + 1, size - 2);
  if (inside == text) copy_bounded(to + 1, size - 2, text);
  const size_t n = strlen(to);
  to[n] = '"';
  to[n + 1] = '\0';
  return to;
}

void write_comma_full_text_line(FILE *report) {
  const FailureLine &f = failure;
  const char *id = inside_quotes(f.id, csv.id, sizeof csv.id);
  const char *bracketed = inside_quotes(f.bracketed, csv.bracketed, sizeof csv.bracketed);
  const char *message = inside_quotes(handler_report.rule_message, csv.message, sizeof csv.message);
  if (record_has_contract_id())
    fprintf(report, "%08lu,\"%-s\",%-s,%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"\n", f.line_number, id,
            csv_field(f.contract_id, csv.contract_id, sizeof csv.contract_id), f.field->number,
            f.field->name, f.rule, f.severity, bracketed, message);
  else
    fprintf(report, "%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"\n", f.line_number, id,
            f.field->number, f.field->name, f.rule, f.severity, bracketed, message);
}

// Outside batch mode: with -v every validated field is written, otherwise a
// failure of at least the warning level, in the layout the switches choose.
void write_report_failure(void) {
  report_layout()->write_line(report_files.error_report);
}

bool layout_chosen(const ReportLayout &layout) {
  if (layout.database_format && !run_options.database_format) return false;
  if (layout.raw_output && !run_options.raw_output) return false;
  return !layout.full_text ||
         (run_options.output_type == layout.output_type && !run_options.verbose);
}

// A handler returning a rule number that has no row in the rule table is a
// fault of the rule set: the failure still counts as an error or warning, so
// the run's result stays true, but no row is touched.
RuleEntry *find_rule_entry(uint32_t rule) {
  const RecordDefinition *def = record_definition;
  for (uint32_t i = 0; i < def->rule_count; ++i)
    if (def->rules[i].rule == rule) return &def->rules[i];
  return nullptr;
}

uint32_t count_failure(uint32_t rule, uint32_t severity) {
  if (rule == 0) return 0;
  if (RuleEntry *entry = find_rule_entry(rule)) {
    ++entry->count;
    entry->severity = severity;
  }
  if (severity >= ERROR_SEVERITY) {
    ++report_counts.error_count;
    return rule;
  }
  if (run_options.batch_mode || severity >= run_options.warning_level)
    ++report_counts.warning_count;
  return 0;
}

}  // namespace

// In the order the run's layout is looked for.
const ReportLayout report_layouts[LAYOUT_COUNT] = {
    {"", 1, 1, 0, OUTPUT_DEFAULT, false, nullptr, write_database_line},
    {"\t-h\tError report in database input format\n", 1, 0, 0, OUTPUT_DEFAULT, false,
     write_plain_header, write_database_line},
    {"\t-r\tRaw Output\n", 0, 1, 0, OUTPUT_DEFAULT, false, nullptr, write_raw_line},
    {"\t-uc\tOutput in comma separated format, including full English text\n", 0, 0, 'c',
     OUTPUT_COMMA, true, write_comma_full_text_header, write_comma_full_text_line},
    {"\t-uf\tOutput in fixed length format, including full English text\n", 0, 0, 'f', OUTPUT_FIXED,
     true, write_fixed_full_text_header, write_fixed_full_text_line},
    {"", 0, 0, 't', OUTPUT_TAB, false, write_plain_header, write_plain_line},
};

const ReportLayout *report_layout(void) {
  for (const ReportLayout &layout : report_layouts)
    if (layout_chosen(layout)) return &layout;
  return &report_layouts[LAYOUT_PLAIN];
}

const ReportLayout *layout_of_output_letter(char letter) {
  const char lower = letter >= 'A' && letter <= 'Z' ? (char)(letter - 'A' + 'a') : letter;
  for (const ReportLayout &layout : report_layouts)
    if (layout.output_letter != 0 && layout.output_letter == lower) return &layout;
  return nullptr;
}

void choose_report_layout(const ReportLayout &layout) {
  if (layout.database_format) run_options.database_format = 1;
  if (layout.raw_output) run_options.raw_output = 1;
  if (layout.output_letter) run_options.output_type = layout.output_type;
}

bool record_has_contract_id(void) {
  return record_definition->contract_id_field != NO_FIELD;
}

// The report and the count of a field's result.
static uint32_t finish_field(uint32_t index, uint32_t rule, uint32_t line_number) {
  const uint32_t severity = handler_report.severity;
  if (run_options.batch_mode) {
    if (severity != 0) {
      take_columns(index, rule, severity, line_number);
      write_batch_failure();
    }
  } else if (run_options.verbose || (rule != 0 && severity >= run_options.warning_level)) {
    take_columns(index, rule, severity, line_number);
    write_report_failure();
  }
  return count_failure(rule, severity);
}

uint32_t validate_field(uint32_t index, uint32_t line_number) {
  const FLD *field = &record_definition->fields[index];
  // Without -n every field not named with -i is validated; with -n only those.
  if ((field->skip != 0) != (run_options.only_listed_fields != 0)) return 0;
  validated_field = index;
  handler_report.severity = 0;
  const uint32_t rule = field->handler ? field->handler() : 0;
  return finish_field(index, rule, line_number);
}

namespace {
// The handlers a line runs outside batch mode and -v, in field order, with
// their field indexes: fields left out by -i or -n and fields without a
// handler are dropped once per run rather than tested on every line.
struct FieldCall {
  FieldHandler handler;
  uint32_t index;
};
FieldCall field_calls[HELD_FIELDS];
uint32_t field_call_count;
// The definition's validate_directly runs in place of the list.
bool calls_direct;
}  // namespace

void report_field_rule(uint32_t index, uint32_t rule, uint32_t line_number) {
  finish_field(index, rule, line_number);
}

void prepare_field_calls(void) {
  const RecordDefinition *def = record_definition;
  const bool listed = run_options.only_listed_fields != 0;
  field_call_count = 0;
  for (uint32_t i = 0; i < def->field_count && i < HELD_FIELDS; ++i) {
    const FLD *field = &def->fields[i];
    if ((field->skip != 0) != listed || !field->handler) continue;
    field_calls[field_call_count++] = FieldCall{field->handler, i};
  }
  calls_direct =
      def->validate_directly && def->direct_handlers && field_call_count == def->field_count;
  for (uint32_t i = 0; calls_direct && i < field_call_count; ++i)
    calls_direct = field_calls[i].handler == def->direct_handlers[i];
}

void validate_fields(uint32_t line_number) {
  const RecordDefinition *def = record_definition;
  const uint32_t n = def->field_count;
  // A record too long for the list is validated field by field too.
  if (run_options.batch_mode || run_options.verbose || n > HELD_FIELDS) {
    for (uint32_t i = 0; i < n; ++i) validate_field(i, line_number);
    return;
  }
  if (calls_direct) {
    def->validate_directly(line_number);
    return;
  }
  // Otherwise a field whose handler finds no failing rule leaves no trace:
  // nothing is written or counted for rule 0.
  const FieldCall *call = field_calls, *end = field_calls + field_call_count;
  for (; call != end; ++call) {
    validated_field = call->index;
    handler_report.severity = 0;
    const uint32_t rule = call->handler();
    if (rule != 0) finish_field(call->index, rule, line_number);
  }
}
