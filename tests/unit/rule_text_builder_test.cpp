// The rule-text builder: the files it makes read back through the engine's
// own loader, and the faults it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "contract_rules.h"
#include "e2e.h"
#include "engine_fixture.h"
#include "person_rules.h"

namespace {

// The rule number keeps each text distinct, so a lookup that returns another rule's text fails.
// The commas and the bar are there because the bar also separates the columns of the source and
// the long texts are kept in a .csv file: both characters must survive the trip. With a five-digit
// rule the text is 36 characters long, a length that the 600-character refusal below builds on.
std::string long_text_of(uint32_t rule) {
  return "Rule " + std::to_string(rule) + ", with commas, and | a bar";
}

// A rule-text file for every rule of the definition's table.
std::string rule_text_source(const RecordDefinition &definition) {
  std::string text = "# comment line\n\n";
  for (uint32_t i = 0; i < definition.rule_count; ++i) {
    uint32_t rule = definition.rules[i].rule;
    // Two blanks follow the bar, yet the round trip expects the text without them, so the builder
    // has to strip them.
    text += std::to_string(rule) + " |  " + long_text_of(rule) + "\n";
  }
  return text;
}

// The short text of a rule's row.
std::string row_short_text(const RecordDefinition &definition, uint32_t rule) {
  // The address of the definition picks the table: whatever is not contract_definition is looked
  // up in the person rows.
  const bool contract = &definition == &contract_definition;
  const RuleRow *rows = contract ? contract::rule_rows : person::rule_rows;
  const uint32_t count = contract ? contract::RULE_COUNT : person::RULE_COUNT;
  const uint32_t i = rule_row_index(rows, count, rule);
  return i < count ? rows[i].short_text : "";
}

// Source and output share the scratch directory, so load_texts and the refusal tests find the
// built files under dir.path().
RunResult build(const WorkDir &dir, const std::string &code, const std::string &source) {
  dir.write("rules.txt", source);
  return dir.run_command(BUILD_RULE_TEXTS,
                         {"build_rule_texts", code, dir.file("rules.txt"), dir.path()});
}

// Loads the short and long texts from a directory the way a run does.
void load_texts(const RecordDefinition &definition, const std::string &directory) {
  // The function has to return void, since a failed ASSERT returns from it without a value.
  engine_reset(&definition);
  run_options.explain = 1;
  const std::string code = definition.record_code;
  FILE *short_texts = fopen((directory + "/" + code + ".bin").c_str(), "rb");
  ASSERT_NE(short_texts, nullptr);
  load_rule_texts(short_texts);
  // The long-text file stays open in report_files while the test looks texts up; unload_texts
  // closes it.
  report_files.long_texts = fopen((directory + "/" + code + "rl.csv").c_str(), "r");
  ASSERT_NE(report_files.long_texts, nullptr);
}

void unload_texts() {
  release_rule_texts();
  // The pointer is null when the long-text file could not be opened, and fclose must not be given
  // null. Setting it to null afterwards keeps a closed file from being used or closed again by a
  // later test.
  if (report_files.long_texts) fclose(report_files.long_texts);
  report_files.long_texts = nullptr;
}

class RuleTextBuilder : public testing::TestWithParam<const RecordDefinition *> {};

TEST_P(RuleTextBuilder, RoundTripsThroughTheEngineLoader) {
  const RecordDefinition &definition = *GetParam();
  WorkDir dir;
  RunResult r = build(dir, definition.record_code, rule_text_source(definition));
  ASSERT_EQ(r.status, 0) << r;
  load_texts(definition, dir.path());
  for (uint32_t i = 0; i < definition.rule_count; ++i) {
    uint32_t rule = definition.rules[i].rule;
    EXPECT_EQ(rule_short_text(rule), row_short_text(definition, rule)) << rule;
    EXPECT_EQ(rule_long_text(rule), long_text_of(rule)) << rule;
  }
  // A number that no row has gives a filler text with the number as eight hexadecimal digits,
  // padded with blanks: 12345 is 0x3039.
  EXPECT_STREQ(rule_short_text(12345), "No error for 00003039           ");
  unload_texts();
}

TEST_P(RuleTextBuilder, ShippedTextsCoverEveryRule) {
  const RecordDefinition &definition = *GetParam();
  load_texts(definition, build_data_dir());
  for (uint32_t i = 0; i < definition.rule_count; ++i) {
    uint32_t rule = definition.rules[i].rule;
    std::string text = rule_short_text(rule);
    // rfind with position 0 tests only the start of the text, so this rejects an empty text and
    // the filler given for an unknown rule.
    EXPECT_FALSE(text.empty() || text.rfind("No error for", 0) == 0) << rule;
    EXPECT_EQ(std::string(rule_long_text(rule)).rfind("Long Error Message", 0), std::string::npos)
        << rule;
  }
  unload_texts();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RuleTextBuilder,
                         testing::Values(&contract_definition, &person_definition),
                         [](const testing::TestParamInfo<const RecordDefinition *> &info) {
                           // Test names may hold only letters, digits and underscores; the
                           // contract's instance becomes Record57026.
                           return std::string("Record") + info.param->record_code;
                         });

// One fault: change turns the valid contract source into a faulty one, and message is a part of
// what the builder must print to its error output. The change is a plain function pointer, so its
// lambdas cannot capture anything.
struct Refusal {
  const char *name;
  std::string (*change)(std::string source);
  const char *message;
};

// If the part is not found the text comes back unchanged. The source is then still valid, the
// build succeeds and the refusal test fails, which shows that the wording of rule_text_source has
// moved away from the case.
std::string replace_first(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const Refusal refusals[] = {
    {"LongTextOf600Characters",
     [](std::string s) {
       // The 36 characters of the first rule's text and 564 dots make 600, one more than the
       // limit. Matching the line feed too puts the dots at the end of the line.
       return replace_first(s, "a bar\n", "a bar" + std::string(564, '.') + "\n");
     },
     "long text has 600 characters, at most 599 are allowed"},
    {"RepeatedRuleNumber", [](std::string s) { return s + "31016 | Again | Given twice\n"; },
     "rule 31016 repeated (first given on line 3)"},
    {"MissingRule", [](std::string s) { return replace_first(s, "30944 |", "# 30944 |"); },
     "rule 30944 (field 2 INSTID) has no text"},
    {"UnknownRule", [](std::string s) { return s + "12345 | Unknown | Not a rule\n"; },
     "rule 12345 is no rule of program 57026"},
    {"MissingColumn", [](std::string s) { return s + "30944 only a number\n"; },
     "expected RULE | LONG TEXT"},
    {"DoubleQuoteInText",
     [](std::string s) { return replace_first(s, "with commas", "with \"commas\""); },
     "double quote"},
};

class RuleTextRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(RuleTextRefusal, ReportsTheFaultAndWritesNothing) {
  const Refusal &refusal = GetParam();
  WorkDir dir;
  RunResult r = build(dir, "57026", refusal.change(rule_text_source(contract_definition)));
  EXPECT_NE(r.status, 0) << r;
  EXPECT_NE(r.err.find(refusal.message), std::string::npos) << r;
  // Both outputs must be absent, even for a fault such as a missing rule, which shows only once
  // the whole source has been read.
  EXPECT_FALSE(dir.exists("57026.bin"));
  EXPECT_FALSE(dir.exists("57026rl.csv"));
}

INSTANTIATE_TEST_SUITE_P(Faults, RuleTextRefusal, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
