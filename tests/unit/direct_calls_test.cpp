// Both rule sets validate a line's fields with their handlers called by
// name: what they write and count is what the handlers called through the
// rows give, and a row whose handler was replaced is called through the
// rows again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"
#include "person_rules.h"

namespace {

struct Validated {
  std::string report;
  uint32_t errors, warnings;
  std::vector<uint32_t> rule_counts;
};

// Each line of the valid record with one field replaced by one of a few
// faulty values, validated by validate_fields in a default run.
Validated validate_lines(const RecordDefinition *definition, const char *const *record) {
  engine_reset(definition);
  FILE *report = tmpfile();
  report_files.error_report = report;
  prepare_field_calls();
  uint32_t line_number = 0;
  for (uint32_t k = 0; k < definition->field_count; ++k)
    for (const char *value : {"", "?", "99999999", "X"}) {
      std::string line;
      for (uint32_t i = 0; i < definition->field_count; ++i)
        line += std::string(i ? "," : "") + (i == k ? value : record[i]);
      engine_load_line(line.c_str());
      field_values_hold();
      validate_fields(++line_number);
      field_values_release();
    }
  Validated got{"", report_counts.error_count, report_counts.warning_count, {}};
  for (uint32_t i = 0; i < definition->rule_count; ++i)
    got.rule_counts.push_back(definition->rules[i].count);
  rewind(report);
  for (int c; (c = fgetc(report)) != EOF;) got.report += (char)c;
  fclose(report);
  report_files.error_report = nullptr;
  return got;
}

TEST(DirectCalls, AsCalledThroughTheRows) {
  const struct {
    const RecordDefinition *definition;
    const char *const *record;
  } programs[] = {{&contract_definition, contract_valid_record},
                  {&person_definition, person_valid_record}};
  for (const auto &p : programs) {
    ASSERT_NE(p.definition->validate_directly, nullptr);
    RecordDefinition through_rows = *p.definition;
    through_rows.validate_directly = nullptr;
    const Validated direct = validate_lines(p.definition, p.record);
    const Validated rows = validate_lines(&through_rows, p.record);
    EXPECT_GT(direct.errors, 0u);
    EXPECT_EQ(direct.report, rows.report) << p.definition->record_code;
    EXPECT_EQ(direct.errors, rows.errors);
    EXPECT_EQ(direct.warnings, rows.warnings);
    EXPECT_EQ(direct.rule_counts, rows.rule_counts);
  }
  engine_reset(&contract_definition);
}

uint32_t replaced_calls;
uint32_t replaced_handler() {
  ++replaced_calls;
  return 0;
}

TEST(DirectCalls, ARowWithAnotherHandlerIsCalledThroughTheRows) {
  engine_reset(&contract_definition);
  FLD &row = contract_definition.fields[contract::GRADE];
  const FieldHandler kept = row.handler;
  row.handler = replaced_handler;
  replaced_calls = 0;
  prepare_field_calls();
  engine_load_line("57026");
  field_values_hold();
  report_files.error_report = tmpfile();
  validate_fields(1);
  fclose(report_files.error_report);
  report_files.error_report = nullptr;
  field_values_release();
  row.handler = kept;
  prepare_field_calls();
  EXPECT_EQ(replaced_calls, 1u);
}

}  // namespace
