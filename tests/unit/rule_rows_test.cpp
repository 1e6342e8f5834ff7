// The rule rows of both programs against their handlers: a rule whose row
// names a list of the valid-entries file fails for a code when that list lacks
// it and passes it when the list holds it; a rule whose row names none does
// not change with its field's list.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "e2e.h"
#include "engine_fixture.h"
#include "person_rules.h"

namespace {

struct RuleSet {
  const RecordDefinition *definition;
  const RuleRow *rows;
  uint32_t row_count;
  const char *const *valid_record;
};

const RuleSet rule_sets[] = {
    {&contract_definition, contract::rule_rows, contract::RULE_COUNT, contract_valid_record},
    {&person_definition, person::rule_rows, person::RULE_COUNT, person_valid_record},
};

// The codes of one list of the program's shipped valid-entries file.
std::vector<std::string> shipped_codes(const RecordDefinition *definition, const char *list) {
  std::istringstream in(shipped_file(std::string(definition->record_code) + "va.csv"));
  std::vector<std::string> codes;
  const size_t name_length = strlen(list);
  for (std::string line; std::getline(in, line);) {
    const size_t comma = line.find(',');
    if (comma != name_length || line.compare(0, comma, list) != 0) continue;
    codes.push_back(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
  }
  return codes;
}

uint32_t field_named(const RecordDefinition *definition, const char *name) {
  uint32_t i = 0;
  while (i < definition->field_count && strcmp(definition->fields[i].name, name) != 0) ++i;
  return i;
}

// The rule's handler on the valid record with its field set to the code and
// every other rule of the field named with -j; the list holds the code alone
// or nothing.
uint32_t handler_result(const RuleSet &set, const RuleRow &row, uint32_t list_field,
                        const std::string &code, bool listed) {
  const RecordDefinition *definition = set.definition;
  engine_reset(definition);
  for (uint32_t i = 0; i < set.row_count; ++i)
    if (set.rows[i].field == row.field && set.rows[i].rule != row.rule)
      run_options.ignored_rules[run_options.ignored_rule_count++] = (int32_t)set.rows[i].rule;
  if (listed) engine_add_code(list_field, code.c_str());
  std::string line;
  for (uint32_t i = 0; i < definition->field_count; ++i) {
    if (i > 0) line += ',';
    line += i == row.field - 1 ? code : set.valid_record[i];
  }
  engine_load_line(line.c_str());
  validated_field = row.field - 1;
  return definition->fields[row.field - 1].handler();
}

TEST(RuleRows, AListRuleFailsForACodeOutsideItsList) {
  for (const RuleSet &set : rule_sets) {
    for (uint32_t r = 0; r < set.row_count; ++r) {
      const RuleRow &row = set.rows[r];
      if (row.list[0] == '\0') continue;
      const uint32_t list_field = field_named(set.definition, row.list);
      ASSERT_LT(list_field, set.definition->field_count) << row.rule << " " << row.list;
      const std::vector<std::string> codes = shipped_codes(set.definition, row.list);
      EXPECT_FALSE(codes.empty()) << row.rule << " " << row.list;
      bool shown = false;
      for (size_t i = 0; i < codes.size() && !shown; ++i)
        shown = handler_result(set, row, list_field, codes[i], true) == 0 &&
                handler_result(set, row, list_field, codes[i], false) == row.rule;
      EXPECT_TRUE(shown) << row.rule << " does not check the list " << row.list;
    }
  }
}

// UOA's list holds the codes and the number parts of codes, which a letter
// follows: its rule reads the list, but the list does not hold its codes.
bool reads_list_of_parts(const RuleSet &set, const RuleRow &row) {
  return set.definition == &person_definition && row.rule == person::R30931;
}

TEST(RuleRows, ARuleWithoutAListIgnoresItsFieldsList) {
  for (const RuleSet &set : rule_sets) {
    for (uint32_t r = 0; r < set.row_count; ++r) {
      const RuleRow &row = set.rows[r];
      if (row.list[0] != '\0' || reads_list_of_parts(set, row)) continue;
      const char *name = set.definition->fields[row.field - 1].name;
      for (const std::string &code : shipped_codes(set.definition, name))
        EXPECT_EQ(handler_result(set, row, row.field - 1, code, true),
                  handler_result(set, row, row.field - 1, code, false))
            << row.rule << " reads the list " << name << " (code " << code << ")";
    }
  }
}

std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t occurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The catalogue that the build makes holds every rule once, under its own
// anchor, and the list of every list rule.
TEST(RuleCatalogue, HoldsEveryRuleAndList) {
  for (const RuleSet &set : rule_sets) {
    const std::string code = set.definition->record_code;
    const std::string catalogue = file_text(build_data_dir() + "/../docs/rules-" + code + ".md");
    ASSERT_FALSE(catalogue.empty()) << code;
    EXPECT_EQ(occurrences(catalogue, "<a id=\"rule-"), set.row_count) << code;
    for (uint32_t r = 0; r < set.row_count; ++r) {
      const RuleRow &row = set.rows[r];
      const std::string rule = std::to_string(row.rule);
      EXPECT_EQ(
          occurrences(catalogue, "<a id=\"rule-" + rule + "\"></a>\n\n### Rule " + rule + ": "), 1u)
          << code << " " << rule;
      if (row.list[0] == '\0') continue;
      EXPECT_EQ(occurrences(catalogue, std::string("<a id=\"list-") + row.list + "\"></a>"), 1u)
          << code << " " << rule;
    }
  }
}

}  // namespace
