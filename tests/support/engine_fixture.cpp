/*
 * Puts the engine's global state into a known condition and feeds it a data line, so that tests
 * can call single checks directly. engine_reset has to come first, as it sets the
 * record_definition that the other two functions use. The definition's tables are shared between
 * tests and changed in place, so the reset also undoes severities, counts, skip flags and lists
 * left by an earlier test.
 */
#include "engine_fixture.h"

#include <cstring>
#include <map>
#include <vector>

void engine_reset(const RecordDefinition *definition) {
  // First severities of each rule table, kept from the first reset.
  static std::map<const RuleEntry *, std::vector<uint32_t>> first_severity;
  field_values_release();
  record_definition = definition;
  memset(&run_state, 0, sizeof run_state);
  report_files = ReportFiles{};
  report_counts = ReportCounts{};
  name_run_records("", "");
  validated_field = 0;
  reset_run_options();
  // The severities found at a table's first reset become its baseline, so a change made before
  // that would be kept as the default.
  std::vector<uint32_t> &saved = first_severity[definition->rules];
  if (saved.empty())
    for (uint32_t i = 0; i < definition->rule_count; ++i)
      saved.push_back(definition->rules[i].severity);
  for (uint32_t i = 0; i < definition->rule_count; ++i) {
    definition->rules[i].severity = saved[i];
    definition->rules[i].count = 0;
  }
  uint32_t start = 0;
  for (uint32_t i = 0; i < definition->field_count; ++i) {
    FLD &f = definition->fields[i];
    // Offsets are the running sum of the lengths: lengths 3 and 20 start at 0 and 3.
    f.start = start;
    start += f.length;
    f.skip = 0;
    f.valid_entries = ValidEntryList{};
  }
  klem_codes = ValidEntryList{};
  postcodes = ValidEntryList{};
  field_values_line(run_state.line, 0, false);
}

int32_t engine_load_line(const char *text, uint32_t input_type) {
  run_options.input_type = input_type;
  memset(run_state.line, 0, sizeof run_state.line);
  // The last byte stays zero from the memset, so longer text is cut and still terminated.
  strncpy(run_state.line, text, LINE_BUFFER_SIZE - 1);
  run_state.line_length = (uint32_t)strlen(run_state.line);
  field_values_line(run_state.line, run_state.line_length, input_type == INPUT_FIXED);
  FLD *const fields = record_definition->fields;
  const uint32_t n = record_definition->field_count;
  switch (input_type) {
    case INPUT_TAB:
      split_tab(run_state.line, fields, n);
      // For tabs the declared field count is returned, whatever the line held.
      return (int32_t)n;
    case INPUT_FIXED:
      return (int32_t)count_full_fields(run_state.line, run_state.line_length, fields, n);
    default:
      return split_comma(run_state.line, fields, n, n);
  }
}

void engine_add_code(uint32_t field, const char *code) {
  add_valid_entry(&record_definition->fields[field].valid_entries, code, store_settings());
}
