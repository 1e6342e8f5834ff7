// Report headers and the batch rule summary.
#include <cstdio>

#include "definition/definition.h"
#include "definition/options.h"
#include "report/report.h"
#include "report/rule_texts.h"

namespace {

// Batch mode: the same header over the errors file and the warnings file.
void write_batch_header(FILE *file) {
  if (record_has_contract_id())
    fprintf(file, "\n\n%-8s %-16s %-20s %-3s %-8s %-6s %-4s %-32s %s\n", "Record", "ID",
            "Contract ID", "Fld", "Abbrev", "Rule", "Sev.", "Error Text", "Data");
  else
    fprintf(file, "\n\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s %s\n", "Record", "ID", "Fld", "Abbrev",
            "Rule", "Sev.", "Error Text", "Data");
}

// A rule's field number counts from 1 and the fields array from 0, so number 1 reads fields[0].
// The lower bound matters: 0 less 1 would wrap to a huge unsigned index. A number outside 1 to
// field_count gives the empty text, and the heading then shows the number alone.
const char *field_name(uint32_t number) {
  const RecordDefinition *def = record_definition;
  return number >= 1 && number <= def->field_count ? def->fields[number - 1].name : "";
}

// One group: the field's heading and its counted rules, from row first on
// while the rows belong to the same field. Returns the row after the group.
uint32_t write_field_group(uint32_t first) {
  const RecordDefinition *def = record_definition;
  FILE *summary = report_files.summary;
  const uint32_t field = def->rules[first].field;
  fprintf(summary, "\n\n%s%03u %s", "Field : ", field, field_name(field));
  fprintf(summary, "\n%s", "====================\n");
  uint32_t i = first;
  // The rows of one field must stand next to each other, or the field could get a second heading
  // further on. Row first matches its own field, so the index returned is at least first + 1 and
  // the caller's loop moves on.
  for (; i < def->rule_count && def->rules[i].field == field; ++i) {
    const RuleEntry &row = def->rules[i];
    if (row.count == 0) continue;
    // A severity equal to the warning level counts as an error: with a level of 5, severity 4 is a
    // warning and 5 an error.
    const char *label =
        row.severity < run_options.warning_level ? " (Warning) : " : " ( Error ) : ";
    fprintf(summary, "\n%s%04d%s%s%u", "Rule ", (int)row.rule, label,
            "Count of Records = ", row.count);
    fprintf(summary, "\n%.255s\n", rule_long_text(row.rule));
  }
  return i;
}

}  // namespace

// The last heading is padded too, so the line is 592 characters wide before its line end, or 613
// with the Contract ID column (20 and a space).
void write_fixed_full_text_header(FILE *report) {
  if (record_has_contract_id())
    fprintf(report, "%-8s %-16s %-20s %-3s %-8s %-6s %-4s %-40s %-500s\n", "Record", "ID",
            "Contract ID", "Fld", "Abbrev", "Error", "Sev.", "Data", "English Text of Rule");
  else
    fprintf(report, "%-8s %-16s %-3s %-8s %-6s %-4s %-40s %-500s\n", "Record", "ID", "Fld",
            "Abbrev", "Error", "Sev.", "Data", "English Text of Rule");
}

void write_comma_full_text_header(FILE *report) {
  // Without a width the minus flag pads nothing: the names stand bare between the commas.
  if (record_has_contract_id())
    fprintf(report, "%-s,%-s,%-s,%-s,%-s,%-s,%-s,%-s,%-s\n", "Record", "ID", "Contract ID", "Fld",
            "Abbrev", "Error", "Sev.", "Data", "English Text of Rule");
  else
    fprintf(report, "%-s,%-s,%-s,%-s,%-s,%-s,%-s,%-s\n", "Record", "ID", "Fld", "Abbrev", "Error",
            "Sev.", "Data", "English Text of Rule");
}

// The plain and database-input headers, with and without the text column.
void write_plain_header(FILE *report) {
  const bool text = run_options.explain != 0;
  if (!text && !run_options.database_format)
    fprintf(report, "\n\n%-8s %-16s %-3s %-8s %-6s %-4s  %s\n", "Record", "ID", "Fld", "Abbrev",
            "Error", "Sev.", "Data");
  else if (!text)
    fprintf(report, "\n\n%-8s %-16s %-3s %-8s %-6s %-4s %100s\n", "Record", "ID", "Fld", "Abbrev",
            "Error", "Sev.", "Data");
  else if (!run_options.database_format)
    fprintf(report, "\n\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s  %s\n", "Record", "ID", "Fld",
            "Abbrev", "Error", "Sev.", "Error Text", "Data");
  else
    fprintf(report, "\n\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s %100s\n", "Record", "ID", "Fld",
            "Abbrev", "Error", "Sev.", "Error Text", "Data");
}

void write_report_header(void) {
  FILE *report = report_files.error_report;
  if (run_options.batch_mode) {
    write_batch_header(report_files.errors);
    write_batch_header(report_files.warnings);
  } else if (void (*const write_header)(FILE *) = report_layout()->write_header) {
    write_header(report);
  }
}

void write_rule_summary(void) {
  const RecordDefinition *def = record_definition;
  if (report_counts.error_count == 0) {
    fprintf(report_files.summary, "No errors in data ");
    fprintf(report_files.errors, "No errors in data");
  }
  if (report_counts.warning_count == 0) fprintf(report_files.warnings, "No Warnings in data");
  uint32_t i = 0;
  while (i < def->rule_count) {
    // Uncounted rows are passed singly, so a heading is written only for a field with a counted
    // rule. With counts 0, 3, 0, 2 in one field, the group starts at the second row and lists the
    // second and fourth.
    if (def->rules[i].count == 0)
      ++i;
    else
      i = write_field_group(i);
  }
}
