// Inside the engine: validation and the reports (engine/report): the failure
// lines, the report headers, the batch rule summary and the batch output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>

#include "checks/rule_support.h"
#include "definition/definition.h"

// Where the reports go: the files the run driver opened
// (engine/run/files.cpp puts them here, and closes them at the end of the
// run). A normal run writes its failure lines to the error report; a batch
// run writes them to standard error (its error report) and to the errors
// and warnings files, its rule summary to the summary file with the long
// texts read from long_texts, and each record to the batch output.
struct ReportFiles {
  FILE *error_report;
  FILE *errors;
  FILE *warnings;
  FILE *summary;
  FILE *batch_output;
  FILE *long_texts;
};
extern ReportFiles report_files;

// What the reports counted in this run: the errors and the warnings (the
// run's counts), and whether the warnings file told that the limit was
// reached.
struct ReportCounts {
  uint32_t error_count;
  uint32_t warning_count;
  uint32_t warning_limit_noted;
};
extern ReportCounts report_counts;

// Validates the field with the given index of the current line, the line
// line_number of the data file (its handler finds it as the field under
// validation), writes its failure line, counts it. Returns the rule number
// for an error, else 0.
uint32_t validate_field(uint32_t index, uint32_t line_number);
// Validates every field of the current line in turn, as validate_field does
// (not in batch mode, where each field's values follow its result).
void validate_fields(uint32_t line_number);
// Settles which handlers validate_fields runs, from the -i and -n choices;
// called once before the first line.
void prepare_field_calls(void);
// What validate_fields does with a field whose handler found a failing rule.
void report_field_rule(uint32_t index, uint32_t rule, uint32_t line_number);
// One field of a record definition's validate_directly.
template <FieldHandler handler>
inline void validate_field_directly(uint32_t index, uint32_t line_number) {
  validated_field = index;
  handler_report.severity = 0;
  const uint32_t rule = handler();
  if (rule != 0) report_field_rule(index, rule, line_number);
}
// A record definition's validate_directly: every field in layout order,
// each with its handler of `handlers` (an array known when it is built, one
// handler per field) called by name.
template <const FieldHandler *handlers, size_t... index>
inline void validate_fields_directly(uint32_t line_number, std::index_sequence<index...>) {
  (validate_field_directly<handlers[index]>((uint32_t)index, line_number), ...);
}
// True when the record's batch detail lines and full-text layouts carry a
// Contract ID column (its definition names the field).
bool record_has_contract_id(void);

void write_report_header(void);
void write_rule_summary(void);

// A layout of the error report outside batch mode: the switches that choose
// it, its line of the usage text, its header and its failure line. The run's
// layout is the first row of report_layouts whose switches the run has; the
// last, the plain layout, needs none.
struct ReportLayout {
  const char *usage;             // its line of the usage text, "" for none
  uint32_t database_format;      // needs -h
  uint32_t raw_output;           // needs -r
  char output_letter;            // chosen by -u<letter> (0: by no -u)
  uint32_t output_type;          // what -u<letter> sets
  bool full_text;                // needs its -u without -v; that -u turns off -h, -x, -r and -v
  void (*write_header)(FILE *);  // null: no header
  void (*write_line)(FILE *);
};
enum ReportLayoutRow : uint32_t {
  LAYOUT_DATABASE_RAW,  // -h with -r: database lines, no header as under -r
  LAYOUT_DATABASE,      // -h
  LAYOUT_RAW,           // -r
  LAYOUT_COMMA,         // -uc
  LAYOUT_FIXED,         // -uf
  LAYOUT_PLAIN,         // the default, and -ut, which has no layout of its own
  LAYOUT_COUNT
};
extern const ReportLayout report_layouts[LAYOUT_COUNT];
// The run's layout, from its switches.
const ReportLayout *report_layout(void);
// The row that -u<letter> chooses (either case), or null.
const ReportLayout *layout_of_output_letter(char letter);
// Sets the switches that choose the layout (for the fuzz targets).
void choose_report_layout(const ReportLayout &layout);

// The headers of the layouts (headers.cpp).
void write_plain_header(FILE *report);
void write_comma_full_text_header(FILE *report);
void write_fixed_full_text_header(FILE *report);

// Batch output of the field with the given index, after validate_field
// gave field_result for it.
void write_field_values(uint32_t index, uint32_t field_result);
const char *format_field_value(uint32_t index);
