// Failure lines in every report layout, the report headers, the batch rule
// summary and the batch field output, over a small record of our own whose
// VALUE handler reports whatever the test chooses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "test_names.h"

namespace {

// What the VALUE handler is to report for one validation: the rule number it returns and the
// severity it puts in the handler report. {0, 0} stands for a pass.
struct Outcome {
  uint32_t rule;
  uint32_t severity;
};

// The engine calls handlers without arguments, so the wanted outcome travels through this global:
// Report::validate sets it just before report_value reads it.
Outcome outcome;
// Raised by report_value on each call and zeroed at the end of Report::start, so a test sees just
// the calls made by its own validations.
uint32_t handler_calls;

// Handler of the fields that are not under test. Returning 0 means that no rule failed.
uint32_t accept_field() {
  return 0;
}

// Handler of VALUE. It plays back the outcome set by the test: the return value carries the rule
// number, while severity and message go through handler_report. The field's text is never looked
// at.
uint32_t report_value() {
  ++handler_calls;
  // Cleared before the pass check, so that a pass does not leave the severity of an earlier
  // failure in handler_report.
  handler_report.severity = 0;
  // A pass needs both members to be zero. It returns before the message is written, leaving the
  // old text in place.
  if (outcome.rule == 0 && outcome.severity == 0) return 0;
  snprintf(handler_report.rule_message, sizeof handler_report.rule_message, "The value is too big");
  // Severity comes from the test and not from the rule table, so a case can report 40002 with 99,
  // or with 3, although its row starts at 9.
  handler_report.severity = outcome.severity;
  return outcome.rule;
}

// Replaces default_applies for VALUE in the BatchOutput cases. Its 0 makes a variant record such
// as 99126 print the field as # signs, while the ordinary record 99026 still shows the value.
int32_t never_for_variants(int32_t) {
  return 0;
}

// Zero-based indexes into test_fields. The table, the -i switch and the report columns use the
// one-based number instead, so VALUE is index 5 here but 6 in -i6 and 006 in a report line.
enum { VALUE = 5, WHEN = 6 };

// Each field has its length followed by its offset in a fixed-width line, and the fields touch:
// VALUE starts at 5+4+1+13+20 = 43 and, being 8 long, WHEN starts at 51. A changed length moves
// the later offsets and must be matched in fixed_line and in the expected records.
FLD test_fields[7] = {
    {1, "RECID", 1, 5, 0, 1, accept_field, default_applies, {}, 0},
    {2, "INSTID", 1, 4, 5, 1, accept_field, default_applies, {}, 0},
    {3, "CAMPID", 0, 1, 9, 1, accept_field, default_applies, {}, 0},
    {4, "STAFFID", 1, 13, 10, 1, accept_field, default_applies, {}, 0},
    {5, "CONTID", 1, 20, 23, 1, accept_field, default_applies, {}, 0},
    {6, "VALUE", 1, 8, 43, 1, report_value, default_applies, {}, 0},
    {7, "WHEN", 3, 8, 51, 1, accept_field, default_applies, {}, 0},
};

// Rows grouped by field, as in the real tables.
RuleEntry test_rules[5] = {
    {4, 40003, 99, 0}, {4, 40004, 99, 0}, {6, 40001, 99, 0}, {6, 40005, 99, 0}, {6, 40002, 9, 0},
};

// A record with the Contract ID column (CONTID), one with the institution
// columns, one with neither.
const RecordDefinition with_contract_id = {
    "99926", 26, 7, test_fields, 5, test_rules, 3, "1.0", "today", 4, false, nullptr, nullptr,
};
// Differs from with_contract_id in having NO_FIELD where that one has index 4, CONTID. The
// full-text and batch layouts then drop the Contract ID column, although the field is still in the
// data.
const RecordDefinition without_contract_id = {
    "99925", 25,      7,        test_fields, 5,       test_rules, 3,
    "1.0",   "today", NO_FIELD, false,       nullptr, nullptr,
};
// The true flag turns on the two institution columns, which the expected lines fill with INSTID,
// 0001. The definition also has no contract field, so its lines use the shorter start.
const RecordDefinition with_institution = {
    "99911", 11, 7, test_fields, 5, test_rules, 3, "1.0", "today", NO_FIELD, true, nullptr, nullptr,
};

// One value per entry of test_fields, in table order. Separated values need no padding:
// CONTRACT-0001 has 13 characters in a field of 20, and VAL1234 has 7 in a field of 8.
const char *const kLine = "99026,0001,1,0012345678901,CONTRACT-0001,VAL1234,20070731";

// Returns everything written to the file so far. The flush hands over buffered output and the
// rewind goes back to the start, since writing left the position at the end. A file that nothing
// was written to gives an empty string, which is how the cases state that no line is expected.
std::string contents(FILE *file) {
  fflush(file);
  rewind(file);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // Appending by byte count keeps NUL bytes too, so a stray one in a report shows up as a
  // difference.
  return text;
}

// Builds the binary short-text file read by load_rule_texts: a count, that many rule numbers, then
// one 32-byte text per rule in the same order. With two rules this is 4 + 8 + 64 = 76 bytes. 40005
// is left out on purpose, for the batch case of a rule without a short text.
std::string short_text_file() {
  std::string out;
  // Writes the number with its high byte first, whatever the byte order of the machine: 40001
  // becomes 00 00 9C 41.
  auto put = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += (char)((v >> s) & 0xFF);
  };
  // The count must equal the number of rule numbers and of slots that follow.
  put(2), put(40001), put(40002);
  std::string slot1 = "Value too big", slot2 = "Value unusual";
  // The slots have a fixed width, so the texts are filled up with NUL bytes; without that the
  // second text would not begin at byte 44.
  slot1.resize(32, '\0'), slot2.resize(32, '\0');
  return out + slot1 + slot2;
}

// Puts the engine into the state of a run with the given switches, line 7 of
// the data file loaded, every report file a temporary file.
class Report : public testing::Test {
 protected:
  // Must be the first call of a test, as validate and the file checks rely on what it sets up. The
  // order matters: the engine is reset, the short texts are loaded, the switches are parsed from
  // fresh options, and then the line is loaded in the input form those switches chose.
  void start(const RecordDefinition *definition, const std::string &switches,
             const std::string &line = kLine) {
    engine_reset(definition);
    // Not closed here and not among the files that TearDown closes.
    FILE *texts = tmpfile();
    const std::string bytes = short_text_file();
    fwrite(bytes.data(), 1, bytes.size(), texts);
    rewind(texts);
    run_options.batch_mode = 1;  // loads without the console lines
    load_rule_texts(texts);
    // Undoes the batch mode set for the quiet load; otherwise a case without -f would also run as
    // a batch.
    reset_run_options();
    // The program name and the data file stand before the switches, as on a real command line.
    // Splitting at blanks turns "-f42 -e1" into two arguments.
    std::vector<std::string> words{"program", "data.csv"};
    std::istringstream in(switches);
    for (std::string w; in >> w;) words.push_back(w);
    // The pointers are taken after the last word has been added, because a growing vector may move
    // its strings and leave earlier pointers dangling. The strings themselves are local, so the
    // pointers end with this function.
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(&w[0]);
    parse_command_line((int)argv.size(), argv.data());
    // Done here because the tests call single engine functions and not the whole run; it has to
    // follow the parsing that decides on batch mode.
    if (run_options.batch_mode) apply_batch_settings();
    // Needs the parsed switches: -tf makes the same engine call read the line by offsets and not
    // by separators.
    engine_load_line(line.c_str(), run_options.input_type);
    // Shows up as 00000007 at the start of the expected report lines.
    run_state.line_number = 7;
    // Each temporary file is stored twice, once for the engine to write to and once in the fixture
    // for the test to read and TearDown to close.
    report_files.error_report = report = tmpfile();
    report_files.errors = errors = tmpfile();
    report_files.warnings = warnings = tmpfile();
    report_files.summary = summary = tmpfile();
    report_files.batch_output = batch_output = tmpfile();
    handler_calls = 0;
  }
  // Runs after each test, also a failed one. The pointers start as null, so a file that was not
  // opened is skipped.
  void TearDown() override {
    release_rule_texts();
    for (FILE *f : {report, errors, warnings, summary, batch_output})
      if (f) fclose(f);
  }
  // Sends one outcome through the engine's real validate_field and returns its result: the rule
  // number for an error, 0 for a pass and also for a warning.
  uint32_t validate(Outcome o) {
    outcome = o;
    return validate_field(VALUE, run_state.line_number);
  }
  FILE *report = nullptr, *errors = nullptr, *warnings = nullptr, *summary = nullptr,
       *batch_output = nullptr;
};

// With no -w switch, severity 99 counts as an error and 9 lies below the reporting level. The
// severity decides this and not the rule: 40002 reported with 99 counts as an error in the
// Counting cases.
const Outcome kError = {40001, 99}, kWarning = {40002, 9}, kPass = {0, 0};
const std::string kNoInstitution(24, ' ');  // eight spaces, X1, eight spaces, X2

// One switch combination and outcome, with the complete text the error report must then hold.
struct LayoutCase {
  const char *name;
  const RecordDefinition *definition;
  const char *switches;
  Outcome outcome;
  std::string expected;  // the error report after the field
};

class Layout : public Report, public testing::WithParamInterface<LayoutCase> {};

// Comparing the whole file, and not searching it for a line, also catches extra lines and missing
// line ends. An empty expected text means that nothing may be written.
TEST_P(Layout, ReportLine) {
  const LayoutCase &c = GetParam();
  start(c.definition, c.switches);
  validate(c.outcome);
  EXPECT_EQ(contents(report), c.expected);
}

// Line number in 8 digits, staff identifier padded to 16, field number in 3 digits and field name
// padded to 8, each followed by a blank.
const std::string kPlainStart = "00000007 0012345678901    006 VALUE    ";
// The same start with the Contract ID in between, padded to 20 and followed by a blank.
const std::string kFullTextStart = "00000007 0012345678901    CONTRACT-0001        006 VALUE    ";
// The fixed full-text layout pads the handler's message to 500 characters: 20 of text and 480
// blanks.
const std::string kMessage500 = "The value is too big" + std::string(480, ' ');

// Without -x the short text is empty but its separator stays, hence two blanks before the value.
// -h right-aligns the value in 100 columns, 93 blanks plus the 7 of VAL1234, and wins over -r. -v
// also writes passes and warnings below the level. -uf pads the bracketed value to 40 (9 + 31) and
// takes the handler's message, so -x changes nothing there. -ut has no layout of its own here and
// gives the plain line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    testing::Values(
        LayoutCase{"PlainError", &with_contract_id, "", kError,
                   kPlainStart + "040001 0099  <VAL1234>" + kNoInstitution + "\n"},
        LayoutCase{"PlainErrorWithText", &with_contract_id, "-x", kError,
                   kPlainStart + "040001 0099 Value too big <VAL1234>" + kNoInstitution + "\n"},
        LayoutCase{"WarningBelowLevelNotWritten", &with_contract_id, "-x", kWarning, ""},
        LayoutCase{"WarningAtLevel", &with_contract_id, "-w9", kWarning,
                   kPlainStart + "040002 0009  <VAL1234>" + kNoInstitution + "\n"},
        LayoutCase{"PassNotWritten", &with_contract_id, "", kPass, ""},
        LayoutCase{"VerbosePass", &with_contract_id, "-v", kPass,
                   kPlainStart + "000000 0000  <VAL1234>" + kNoInstitution + "\n"},
        LayoutCase{"VerbosePassWithText", &with_contract_id, "-v -x", kPass,
                   kPlainStart + "000000 0000 No error for 00000000            <VAL1234>" +
                       kNoInstitution + "\n"},
        LayoutCase{"VerboseWarningBelowLevel", &with_contract_id, "-v", kWarning,
                   kPlainStart + "040002 0009  <VAL1234>" + kNoInstitution + "\n"},
        LayoutCase{"InstitutionColumns", &with_institution, "", kError,
                   kPlainStart + "040001 0099  <VAL1234>        0001        0001\n"},
        LayoutCase{"Database", &with_contract_id, "-h", kError,
                   kPlainStart + "040001 0099  <" + std::string(93, ' ') + "VAL1234>" +
                       kNoInstitution + "\n"},
        LayoutCase{"DatabaseWithText", &with_contract_id, "-h -x", kError,
                   kPlainStart + "040001 0099 Value too big <" + std::string(93, ' ') + "VAL1234>" +
                       kNoInstitution + "\n"},
        LayoutCase{"DatabaseWarningBelowLevel", &with_contract_id, "-h", kWarning, ""},
        LayoutCase{"DatabaseVerbosePass", &with_contract_id, "-h -v", kPass,
                   kPlainStart + "000000 0000  <" + std::string(93, ' ') + "VAL1234>" +
                       kNoInstitution + "\n"},
        LayoutCase{"Raw", &with_contract_id, "-r", kError,
                   "00000007 0012345678901    26 006 VALUE    040001 0099  <VAL1234>" +
                       std::string(10, ' ') + "\n"},
        LayoutCase{"RawWithTextAndInstitution", &with_institution, "-r -x", kError,
                   "00000007 0012345678901    11 006 VALUE    040001 0099 Value too big "
                   "<VAL1234> 0001 0001\n"},
        LayoutCase{"DatabaseBeforeRaw", &with_contract_id, "-h -r", kError,
                   kPlainStart + "040001 0099  <" + std::string(93, ' ') + "VAL1234>" +
                       kNoInstitution + "\n"},
        LayoutCase{"FixedFullTextContract", &with_contract_id, "-uf", kError,
                   kFullTextStart + "040001 0099 <VAL1234>" + std::string(31, ' ') + " " +
                       kMessage500 + "\n"},
        LayoutCase{"FixedFullTextOther", &without_contract_id, "-uf -x", kError,
                   kPlainStart + "040001 0099 <VAL1234>" + std::string(31, ' ') + " " +
                       kMessage500 + "\n"},
        LayoutCase{"CommaFullTextContract", &with_contract_id, "-uc", kError,
                   "00000007,\"0012345678901\",CONTRACT-0001,006,VALUE,040001,0099,\"<VAL1234>\","
                   "\"The value is too big\"\n"},
        LayoutCase{"CommaFullTextOther", &without_contract_id, "-uc -v", kError,
                   "00000007,\"0012345678901\",006,VALUE,040001,0099,\"<VAL1234>\","
                   "\"The value is too big\"\n"},
        LayoutCase{"CommaFullTextWarningBelowLevel", &with_contract_id, "-uc", kWarning, ""},
        LayoutCase{"TabOutputIsPlain", &with_contract_id, "-ut", kError,
                   kPlainStart + "040001 0099  <VAL1234>" + kNoInstitution + "\n"}),
    [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

// Varies the data line while definition and outcome stay the same, to show how the value is cut or
// trimmed between the angle brackets.
struct ValueCase {
  const char *name;
  const char *switches;
  std::string line;
  std::string expected;  // the error report after the field
};

class ValueColumn : public Report, public testing::WithParamInterface<ValueCase> {};

// An error is used because it is written at the default level; the subject here is the value and
// not the rule.
TEST_P(ValueColumn, ShownValue) {
  const ValueCase &c = GetParam();
  start(&with_contract_id, c.switches, c.line);
  validate(kError);
  EXPECT_EQ(contents(report), c.expected);
}

// The value must not contain a comma, which would shift the fields after it.
std::string line_with_value(const std::string &value) {
  return "99026,0001,1,0012345678901,CONTRACT-0001," + value + ",20070731";
}

// RECID, INSTID, CAMPID, STAFFID, CONTID in their widths, then VALUE, WHEN.
std::string fixed_line(const std::string &value) {
  // The literals join without separators. The value passed in must have exactly 8 characters,
  // blanks included, or WHEN would no longer start at offset 51.
  return "99026"
         "0001"
         "1"
         "0012345678901"
         "CONTRACT-0001       " +
         value + "20070731";
}

// Start of a comma-separated line up to the value. Staff identifier, value and message are quoted,
// the other columns are not.
const std::string kComma = "00000007,\"0012345678901\",CONTRACT-0001,006,VALUE,040001,0099,";
// The longest value that the comma layout shows in full.
const std::string k41(41, 'a');

// The comma layout shows 41 characters and puts three dots after them when there are more: 42 come
// out as 41 plus dots. The plain layout cuts at 127 without a mark. A separated value may exceed
// its field, so the 10 characters of VAL1234XYZ appear whole, while a fixed-width value stops at
// its 8 and loses trailing blanks, so "AB      " gives <AB>.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueColumn,
    testing::Values(ValueCase{"FortyOneShownWhole", "-uc", line_with_value(k41),
                              kComma + "\"<" + k41 + ">\",\"The value is too big\"\n"},
                    ValueCase{"FortyTwoCut", "-uc", line_with_value(k41 + "b"),
                              kComma + "\"<" + k41 + "...>\",\"The value is too big\"\n"},
                    ValueCase{"SeparatedValueWhole", "", line_with_value("VAL1234XYZ"),
                              kPlainStart + "040001 0099  <VAL1234XYZ>" + kNoInstitution + "\n"},
                    ValueCase{"SeparatedValueCutTo127", "", line_with_value(std::string(130, 'c')),
                              kPlainStart + "040001 0099  <" + std::string(127, 'c') + ">" +
                                  kNoInstitution + "\n"},
                    ValueCase{"FixedValueLosesTrailingBlanks", "-tf", fixed_line("AB      "),
                              kPlainStart + "040001 0099  <AB>" + kNoInstitution + "\n"},
                    ValueCase{"FixedValueEndsWithItsField", "-tf", fixed_line("ABCDEFGH"),
                              kPlainStart + "040001 0099  <ABCDEFGH>" + kNoInstitution + "\n"}),
    [](const testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

// The number of handler calls is 1 or 0, and the other expectations of the test are derived from
// it.
struct SelectionCase {
  const char *switches;
  uint32_t calls;
};

class Selection : public Report, public testing::WithParamInterface<SelectionCase> {};

// -i takes a field out; -n validates only the fields named with -i.
TEST_P(Selection, HandlerCalledOnlyForSelectedFields) {
  // A field that is left out must leave no trace: no handler call, result 0, no error counted, no
  // rule row touched and no report line. The outcome is an error, so a wrongly selected field
  // would show in each of these.
  const SelectionCase &c = GetParam();
  start(&with_contract_id, c.switches);
  const uint32_t result = validate(kError);
  EXPECT_EQ(handler_calls, c.calls);
  EXPECT_EQ(result, c.calls ? 40001u : 0u);
  EXPECT_EQ(report_counts.error_count, c.calls);
  // Row 2 belongs to 40001, the rule that kError reports.
  EXPECT_EQ(test_rules[2].count, c.calls);
  EXPECT_EQ(contents(report).empty(), c.calls == 0);
}

// VALUE is field number 6. -i6 alone removes it, while with -n the same switch makes it the field
// that is validated. -n without -i names nothing, so nothing is validated. -i5 concerns CONTID:
// VALUE still runs, until -n is added.
INSTANTIATE_TEST_SUITE_P(Cases, Selection,
                         testing::Values(SelectionCase{"", 1}, SelectionCase{"-i6", 0},
                                         SelectionCase{"-i6 -n", 1}, SelectionCase{"-n", 0},
                                         SelectionCase{"-i5", 1}, SelectionCase{"-i5 -n", 0}),
                         [](const testing::TestParamInfo<SelectionCase> &info) {
                           // These cases have no name member, so the test name is made from the
                           // switches; two cases with the same switches would clash.
                           return test_name_of(info.param.switches);
                         });

// Expected validate_field result, run counters and the severity left in the row of 40002.
struct CountCase {
  const char *name;
  const char *switches;
  Outcome outcome;
  uint32_t result, errors, warnings, stored_severity;
};

class Counting : public Report, public testing::WithParamInterface<CountCase> {};

// Covers two separate kinds of counter. The row of a rule counts each failure, while the run
// counters take a warning only when it reaches the level: WarningBelowLevel expects a warning
// count of 0 but a row count of 1.
TEST_P(Counting, RuleRowAndRunCounts) {
  const CountCase &c = GetParam();
  start(&with_contract_id, c.switches);
  EXPECT_EQ(validate(c.outcome), c.result);
  EXPECT_EQ(report_counts.error_count, c.errors);
  EXPECT_EQ(report_counts.warning_count, c.warnings);
  EXPECT_EQ(test_rules[4].count, c.outcome.rule == 40002 ? 1u : 0u);
  // After a pass the row must still hold its starting severity 9. The cases share test_rules, so
  // this also relies on start undoing the 99 stored by ReportedAsError.
  EXPECT_EQ(test_rules[4].severity, c.stored_severity);
}

// The warning rule 40002 starts at severity 9; each failure stores the
// severity its handler reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, Counting,
    testing::Values(CountCase{"WarningBelowLevel", "", {40002, 9}, 0, 0, 0, 9},
                    CountCase{"WarningAtLevel", "-w9", {40002, 9}, 0, 0, 1, 9},
                    CountCase{"WarningInBatchMode", "-f1", {40002, 3}, 0, 0, 1, 3},
                    CountCase{"AllWarningsWithW0", "-w0", {40002, 1}, 0, 0, 1, 1},
                    CountCase{"ReportedAsError", "", {40002, 99}, 40002, 1, 0, 99},
                    CountCase{"Pass", "", {0, 0}, 0, 0, 0, 9}),
    [](const testing::TestParamInfo<CountCase> &info) { return std::string(info.param.name); });

// A rule number without a row is still a failure of the field; no row (and
// nothing outside the table) is touched.
TEST_F(Report, RuleWithoutRowCountsAsFailureOnly) {
  start(&with_contract_id, "");
  // 49999 is in neither the rule table nor the short texts, yet it comes back as the result and
  // reaches the report like any other error.
  EXPECT_EQ(validate({49999, 99}), 49999u);
  EXPECT_EQ(report_counts.error_count, 1u);
  for (const RuleEntry &row : test_rules) EXPECT_EQ(row.count, 0u) << row.rule;
  EXPECT_EQ(contents(report), kPlainStart + "049999 0099  <VAL1234>" + kNoInstitution + "\n");
}

// Start of the fixed-width batch record, which has no separators. The 42 of -f42 ends at digit 11
// and line number 7 at digit 22; then follow the staff identifier padded to 16, the field number
// and the name padded to 8. The tests find this record in the error report file.
const std::string kBatchStderr =
    "0000000004200000000007"
    "0012345678901   "
    "006"
    "VALUE   ";
// Start of a line in the errors or warnings file; in batch mode the Contract ID column appears
// without a -u switch.
const std::string kDetail = "00000007 0012345678901    CONTRACT-0001        006 VALUE    ";

// Outcomes are validated in the order given, which matters for the warning limit. The three texts
// are the complete contents of the files afterwards.
struct BatchCase {
  const char *name;
  const RecordDefinition *definition;
  const char *switches;
  std::vector<Outcome> outcomes;
  std::string report, errors, warnings;
};

class Batch : public Report, public testing::WithParamInterface<BatchCase> {};

// All three files are compared in each case, so a line that goes to the wrong file fails twice:
// once where it is missing and once where it is extra.
TEST_P(Batch, Files) {
  const BatchCase &c = GetParam();
  start(c.definition, c.switches);
  for (const Outcome &o : c.outcomes) validate(o);
  EXPECT_EQ(contents(report), c.report);
  EXPECT_EQ(contents(errors), c.errors);
  EXPECT_EQ(contents(warnings), c.warnings);
}

// Rule in 6 digits, severity in 4, then the value padded to 40, here 7 characters and 33 blanks.
const std::string kErrorStderr = kBatchStderr + "0400010099VAL1234" + std::string(33, ' ') + "\n";
const std::string kWarningStderr = kBatchStderr + "0400020009VAL1234" + std::string(33, ' ') + "\n";
// Batch details carry the short text although no case passes -x.
const std::string kErrorDetail =
    kDetail + "040001 0099 Value too big <VAL1234>" + kNoInstitution + "\n";
const std::string kWarningDetail =
    kDetail + "040002 0009 Value unusual <VAL1234>" + kNoInstitution + "\n";

// Each failure gives a batch record, plus a detail line in the errors or the warnings file. With
// -e1 the first warning keeps its detail, the note about the limit follows once, and the later two
// warnings appear as batch records only; the error between them still gets its detail. With -e0 no
// warning detail is written, just the note. 40005 has a row but no short text, so its text column
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Batch,
    testing::Values(
        BatchCase{"Error", &with_contract_id, "-f42", {kError}, kErrorStderr, kErrorDetail, ""},
        BatchCase{"ErrorWithoutContractId",
                  &without_contract_id,
                  "-f42",
                  {kError},
                  kErrorStderr,
                  kPlainStart + "040001 0099 Value too big <VAL1234>" + kNoInstitution + "\n",
                  ""},
        BatchCase{"WarningAtAnyLevel",
                  &with_contract_id,
                  "-f42",
                  {kWarning},
                  kWarningStderr,
                  "",
                  kWarningDetail},
        BatchCase{"PassWritesNothing", &with_contract_id, "-f42", {kPass}, "", "", ""},
        BatchCase{"RuleWithoutShortText",
                  &with_contract_id,
                  "-f42",
                  {{40005, 99}},
                  kBatchStderr + "0400050099VAL1234" + std::string(33, ' ') + "\n",
                  kDetail + "040005 0099  <VAL1234>" + kNoInstitution + "\n",
                  ""},
        BatchCase{"WarningLimitOne",
                  &with_contract_id,
                  "-f42 -e1",
                  {kWarning, kWarning, kError, kWarning},
                  kWarningStderr + kWarningStderr + kErrorStderr + kWarningStderr,
                  kErrorDetail,
                  kWarningDetail + "\nNo of Warnings has reached 1\n "},
        BatchCase{"WarningLimitZeroNotedAtFirstFailure",
                  &with_contract_id,
                  "-f42 -e0",
                  {kError, kWarning},
                  kErrorStderr + kWarningStderr,
                  kErrorDetail,
                  "\nNo of Warnings has reached 0\n "}),
    [](const testing::TestParamInfo<BatchCase> &info) { return std::string(info.param.name); });

// The errors and warnings files share one expected text, as both get the same header.
struct HeaderCase {
  const char *name;
  const RecordDefinition *definition;
  const char *switches;
  std::string report, batch_files;  // the error report; the errors and warnings files
};

class Header : public Report, public testing::WithParamInterface<HeaderCase> {};

// No field is validated, so the files hold nothing but what write_report_header wrote.
TEST_P(Header, Written) {
  const HeaderCase &c = GetParam();
  start(c.definition, c.switches);
  write_report_header();
  EXPECT_EQ(contents(report), c.report);
  EXPECT_EQ(contents(errors), c.batch_files);
  EXPECT_EQ(contents(warnings), c.batch_files);
}

// Column titles padded to the widths of kPlainStart, after two empty lines. The fixed and comma
// full-text headers start without these.
const std::string kHeadStart = "\n\nRecord   ID               Fld Abbrev   Error  Sev. ";
// Data is padded to 40 and the rule text to 500 (20 + 480), the same widths as in the fixed
// full-text report lines.
const std::string kFullHeadTail = "Error  Sev. Data" + std::string(36, ' ') +
                                  " English Text of Rule" + std::string(480, ' ') + "\n";

// Error Text takes 32 columns (10 + 22), the slot width of the short texts, and -h moves Data to
// the right end of 100 columns (96 + 4). Raw output has no header. In batch mode the headers go to
// the errors and warnings files, and the error report stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Header,
    testing::Values(
        HeaderCase{"Plain", &with_contract_id, "", kHeadStart + " Data\n", ""},
        HeaderCase{"Database", &with_contract_id, "-h",
                   kHeadStart + std::string(96, ' ') + "Data\n", ""},
        HeaderCase{"Explain", &with_contract_id, "-x",
                   kHeadStart + "Error Text" + std::string(22, ' ') + "  Data\n", ""},
        HeaderCase{"ExplainDatabase", &with_contract_id, "-x -h",
                   kHeadStart + "Error Text" + std::string(22, ' ') + " " + std::string(96, ' ') +
                       "Data\n",
                   ""},
        HeaderCase{"TabOutputExplain", &without_contract_id, "-ut -x",
                   kHeadStart + "Error Text" + std::string(22, ' ') + "  Data\n", ""},
        HeaderCase{"RawHasNone", &with_contract_id, "-r -x", "", ""},
        HeaderCase{"FixedFullTextContract", &with_contract_id, "-uf",
                   "Record   ID               Contract ID          Fld Abbrev   " + kFullHeadTail,
                   ""},
        HeaderCase{"FixedFullTextOther", &without_contract_id, "-uf",
                   "Record   ID               Fld Abbrev   " + kFullHeadTail, ""},
        HeaderCase{"CommaFullTextContract", &with_contract_id, "-uc",
                   "Record,ID,Contract ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n", ""},
        HeaderCase{"CommaFullTextOther", &without_contract_id, "-uc",
                   "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n", ""},
        HeaderCase{"BatchContract", &with_contract_id, "-f3", "",
                   "\n\nRecord   ID               Contract ID          Fld Abbrev   Rule   Sev. "
                   "Error Text" +
                       std::string(22, ' ') + " Data\n"},
        HeaderCase{"BatchOther", &without_contract_id, "-f3", "",
                   "\n\nRecord   ID               Fld Abbrev   Rule   Sev. Error Text" +
                       std::string(22, ' ') + " Data\n"}),
    [](const testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

// The row is an index into test_rules and not a rule number.
struct Count {
  uint32_t row, count, severity;
};

// Counts are given directly, so the run totals must be kept in step by hand: rows of 2, 1 and 1
// errors go with a total of 4.
struct SummaryCase {
  const char *name;
  const char *switches;
  std::vector<Count> counts;
  uint32_t errors, warnings;
  std::string summary, errors_file, warnings_file;
};

class Summary : public Report, public testing::WithParamInterface<SummaryCase> {};

// Text file with a title line and the long text as the fifth column. It tests a quoted text with
// commas inside, a text of 300 characters and, as 40004 and 40005 are left out, a rule that has no
// entry.
const std::string kLongTexts =
    "Rule,Field,Severity,Short,Long\n"
    "40003,4,99,x,\"Staff identifier, as given, is wrong\"\n"
    "40001,6,99,x,\"" +
    std::string(300, 'L') +
    "\"\n"
    "40002,6,9,x,\"Value unusual\"\n";

// Puts counts straight into the rule table instead of validating records, then lets
// write_rule_summary compare them with the table's grouping and the long texts.
TEST_P(Summary, Files) {
  const SummaryCase &c = GetParam();
  start(&with_contract_id, c.switches);
  FILE *long_texts = tmpfile();
  fputs(kLongTexts.c_str(), long_texts);
  // The file is left positioned at its end, so the expected texts can only appear if the summary
  // goes back to the start itself.
  report_files.long_texts = long_texts;
  // Rows that a case does not name keep the count 0 and must not show up in the summary.
  for (const Count &n : c.counts) {
    test_rules[n.row].count = n.count;
    test_rules[n.row].severity = n.severity;
  }
  report_counts.error_count = c.errors;
  report_counts.warning_count = c.warnings;
  write_rule_summary();
  fclose(long_texts);
  EXPECT_EQ(contents(summary), c.summary);
  EXPECT_EQ(contents(errors), c.errors_file);
  EXPECT_EQ(contents(warnings), c.warnings_file);
}

// Row 1, rule 40004, belongs to the same field but has no failures, so the group lists 40003
// alone.
const std::string kStaffGroup =
    "\n\nField : 004 STAFFID\n====================\n"
    "\nRule 40003 ( Error ) : Count of Records = 2\nStaff identifier, as given, is wrong\n";
const std::string kValueHead = "\n\nField : 006 VALUE\n====================\n";
// Of the 300 characters in the long-text file, 255 are printed.
const std::string kLongRule =
    "\nRule 40001 ( Error ) : Count of Records = 1\n" + std::string(255, 'L') + "\n";

// Rows: 0 = 40003 and 1 = 40004 (field 4); 2 = 40001, 3 = 40005, 4 = 40002
// (field 6).
INSTANTIATE_TEST_SUITE_P(
    Cases, Summary,
    testing::Values(
        SummaryCase{"NoFailures",
                    "-f1",
                    {},
                    0,
                    0,
                    "No errors in data ",
                    "No errors in data",
                    "No Warnings in data"},
        SummaryCase{"GroupsInTableOrder",
                    "-f1",
                    {{0, 2, 99}, {2, 1, 99}, {3, 1, 99}, {4, 1, 9}},
                    4,
                    1,
                    kStaffGroup + kValueHead + kLongRule +
                        "\nRule 40005 ( Error ) : Count of Records = 1\n"
                        "Long Error Message not found for Rule 40005\n"
                        "\nRule 40002 (Warning) : Count of Records = 1\nValue unusual\n",
                    "",
                    ""},
        SummaryCase{"OnlyTheWarning",
                    "-f1",
                    {{4, 3, 9}},
                    0,
                    3,
                    "No errors in data " + kValueHead +
                        "\nRule 40002 (Warning) : Count of Records = 3\nValue unusual\n",
                    "No errors in data",
                    ""},
        SummaryCase{"WarningLevelZeroLabelsError",
                    "-f1 -w0",
                    {{4, 1, 9}},
                    0,
                    1,
                    "No errors in data " + kValueHead +
                        "\nRule 40002 ( Error ) : Count of Records = 1\nValue unusual\n",
                    "No errors in data",
                    ""}),
    [](const testing::TestParamInfo<SummaryCase> &info) { return std::string(info.param.name); });

// Changes to the VALUE entry of test_fields that a case can ask for.
enum Tweak { NO_TWEAK, VALUE_UNRELEASED, VALUE_NOT_FOR_VARIANTS };

// The validation result is passed to the output function directly, so a case can ask for an error
// mark without running the handler.
struct OutputCase {
  const char *name;
  const char *switches;
  Tweak tweak;
  std::string line;
  uint32_t value_result;  // validate_field's result for VALUE
  std::string record;
};

class BatchOutput : public Report, public testing::WithParamInterface<OutputCase> {
 protected:
  // test_fields is shared by the tests of this program, so a tweak left in place would change
  // later ones. The base version still has to run, as it closes the files and releases the texts.
  void TearDown() override {
    test_fields[VALUE].released = 1;
    test_fields[VALUE].applies_to_variant = default_applies;
    Report::TearDown();
  }
};

// Tweaks are applied after start, when the line is already loaded, and then the record is written
// field by field.
TEST_P(BatchOutput, Record) {
  const OutputCase &c = GetParam();
  start(&with_contract_id, c.switches, c.line);
  if (c.tweak == VALUE_UNRELEASED) test_fields[VALUE].released = 0;
  if (c.tweak == VALUE_NOT_FOR_VARIANTS) test_fields[VALUE].applies_to_variant = never_for_variants;
  // The fields must go in table order, because each call adds its text to the same record. Only
  // VALUE gets the result of the case; the others count as passed. No line end follows, and the
  // expected records have none.
  for (uint32_t i = 0; i < 7; ++i) write_field_values(i, i == VALUE ? c.value_result : 0);
  EXPECT_EQ(contents(batch_output), c.record);
}

// The first five fields in their widths: 99026, 0001 and 1 run together, then 13 and 20
// characters.
const std::string kRecordStart =
    "9902600011"
    "0012345678901"
    "CONTRACT-0001       ";

std::string line_with_date(const std::string &date) {
  return "99026,0001,1,0012345678901,CONTRACT-0001,VAL1234," + date;
}

// VALUE fills 8 columns: shorter text is padded, longer text is cut, $ signs mark an error and #
// signs a withheld field, which win when both apply. WHEN grows from 8 to 10 characters, 20070731
// becoming 31/07/2007; 99999999 turns into 31/12/9999, and a date in another form gives 10 blanks.
// An unreleased field is withheld only with -g5. 99126 is the variant record, 99026 the ordinary
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchOutput,
    testing::Values(OutputCase{"FieldsInTheirWidths", "-f1", NO_TWEAK, kLine, 0,
                               kRecordStart + "VAL1234 31/07/2007"},
                    OutputCase{"ErrorMasked", "-f1", NO_TWEAK, kLine, 40001,
                               kRecordStart + "$$$$$$$$31/07/2007"},
                    OutputCase{"LongValueCut", "-f1", NO_TWEAK, line_with_value("VAL1234XYZ"), 0,
                               kRecordStart + "VAL1234X31/07/2007"},
                    OutputCase{"FixedInput", "-f1 -tf", NO_TWEAK, fixed_line("AB      "), 0,
                               kRecordStart + "AB      31/07/2007"},
                    OutputCase{"AllNinesDate", "-f1", NO_TWEAK, line_with_date("99999999"), 0,
                               kRecordStart + "VAL1234 31/12/9999"},
                    OutputCase{"InvalidDateBlank", "-f1", NO_TWEAK, line_with_date("2007-07-31"), 0,
                               kRecordStart + "VAL1234 " + std::string(10, ' ')},
                    OutputCase{"UnreleasedShownWithoutG5", "-f1", VALUE_UNRELEASED, kLine, 0,
                               kRecordStart + "VAL1234 31/07/2007"},
                    OutputCase{"UnreleasedWithheldWithG5", "-f1 -g5", VALUE_UNRELEASED, kLine,
                               40001, kRecordStart + "########31/07/2007"},
                    OutputCase{"VariantRecordWithheld", "-f1", VALUE_NOT_FOR_VARIANTS,
                               "99126,0001,1,0012345678901,CONTRACT-0001,VAL1234,20070731", 0,
                               "9912600011"
                               "0012345678901"
                               "CONTRACT-0001       ########31/07/2007"},
                    OutputCase{"OrdinaryRecordNotWithheld", "-f1", VALUE_NOT_FOR_VARIANTS, kLine, 0,
                               kRecordStart + "VAL1234 31/07/2007"}),
    [](const testing::TestParamInfo<OutputCase> &info) { return std::string(info.param.name); });

// The line stops after three values, which is enough for the two fields read here. 01 gains two
// blanks to reach the INSTID length of 4, while 99026 already fills its 5.
TEST_F(Report, FormatFieldValuePadsToTheFieldLength) {
  start(&with_contract_id, "-f1", "99026,01,1");
  EXPECT_EQ(std::string(format_field_value(1)), "01  ");
  EXPECT_EQ(std::string(format_field_value(0)), "99026");
}

}  // namespace
