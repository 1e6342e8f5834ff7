// Batch field output: one fixed-width record per data line. The run driver
// writes the batch and line numbers and the line end; each field is written
// here in its width, right after it was validated.
#include <cstdio>
#include <cstring>

#include "checks/dates.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "input/fields.h"
#include "report/report.h"

namespace {

enum { OUTPUT_SIZE = 1024, DATE_OUTPUT_KIND = 3, DATE_WIDTH = 10 };

char output[OUTPUT_SIZE];

// length copies of the mask character (at most what the buffer holds).
const char *mask(char c, uint32_t length) {
  size_t n = length < OUTPUT_SIZE ? length : OUTPUT_SIZE - 1;
  memset(output, c, n);
  output[n] = '\0';
  return output;
}

bool withheld(const FLD *field) {
  const char *record_id = field_text(FIELD_RECID);
  const char third = strlen(record_id) >= 3 ? record_id[2] : '\0';
  const bool variant = third != '0';
  if (variant && field->applies_to_variant && field->applies_to_variant(0) == 0) return true;
  return run_options.country[COUNTRY_WITHHOLD_UNRELEASED] && field->released == 0;
}

// DD/MM/YYYY; the open end "99/99/9999" is written as the last day of 9999,
// and a value that is no date as blanks of the date's width.
const char *date_output(uint32_t index) {
  const char *date = format_date(index);
  if (strcmp(date, "99/99/9999") == 0) date = "31/12/9999";
  if (date[0] == '\0') date = "          ";
  snprintf(output, sizeof output, "%-*.*s", DATE_WIDTH, DATE_WIDTH, date);
  return output;
}

}  // namespace

void write_field_values(uint32_t index, uint32_t field_result) {
  const FLD *field = &record_definition->fields[index];
  const char *text;
  if (withheld(field))
    text = mask('#', field->length);
  else if (field_result != 0)
    text = mask('$', field->length);
  else if (field->output_kind == DATE_OUTPUT_KIND)
    text = date_output(index);
  else  // kinds 0 and 1; no layout uses another kind, which is written as text
    text = format_field_value(index);
  fprintf(report_files.batch_output, "%s", text);
}

// The field's text, left-justified and filled with spaces to its length.
const char *format_field_value(uint32_t index) {
  const FLD *field = &record_definition->fields[index];
  const int width = field->length < OUTPUT_SIZE ? (int)field->length : OUTPUT_SIZE - 1;
  snprintf(output, sizeof output, "%-*s", width, field_text(index));
  return output;
}
