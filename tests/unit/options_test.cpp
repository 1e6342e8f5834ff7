// The command line: switches into the run options, their interplay, and the
// stops for malformed command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"
#include "person_rules.h"
#include "test_names.h"

namespace {

// The arguments are taken by value so that the parser can be handed writable char pointers, as
// main would get them. The record code goes in as argv[0], ahead of the given switches. The reset
// comes first, so a second parse in the same test starts from the defaults and not from the
// earlier switches. The strings end with this call, which is why the tests look only at the
// engine's own state afterwards.
void parse(std::vector<std::string> args, const RecordDefinition *def = &contract_definition) {
  engine_reset(def);
  snprintf(run_state.program_name, sizeof run_state.program_name, "%s", def->record_code);
  args.insert(args.begin(), def->record_code);
  std::vector<char *> argv;
  // Pointers are taken only once the insert above is done, since inserting can move the strings
  // and leave earlier pointers dangling.
  for (std::string &a : args) argv.push_back(&a[0]);
  // The closing null matches what main receives; it is not counted, as the count comes from args
  // and not from argv.
  argv.push_back(nullptr);
  parse_command_line((int)args.size(), argv.data());
}

TEST(Options, Defaults) {
  parse({"data.csv"});
  EXPECT_STREQ(run_state.data_file_name, "data.csv");
  EXPECT_EQ(run_options.input_type, INPUT_COMMA);
  EXPECT_EQ(run_options.output_type, OUTPUT_DEFAULT);
  EXPECT_EQ(run_options.max_errors, 1000u);
  EXPECT_EQ(run_options.max_warnings, 1000u);
  EXPECT_EQ(run_options.warning_level, 10u);
  EXPECT_STREQ(run_options.reference_directory, "../");
  EXPECT_EQ(run_options.allocation_step, 128u);
  EXPECT_EQ(run_options.batch_mode, 0u);
  // Countries are indexed by the number after -g or -l, so the check starts at 1.
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(run_options.country[c], 0u);
}

TEST(Options, CaseInsensitiveLettersAndNumbers) {
  parse({"-E20", "-tC", "-W0", "-quiet", "-help", "-l3", "-g1", "-D9", "-a64", "-pdata/"});
  EXPECT_EQ(run_options.max_errors, 20u);
  // One -e switch sets both limits, so -E20 lowers the warnings from 1000 to 20 as well; -W0
  // changes the warning level and leaves this limit alone.
  EXPECT_EQ(run_options.max_warnings, 20u);
  EXPECT_EQ(run_options.input_type, INPUT_COMMA);
  EXPECT_EQ(run_options.warning_level, 0u);
  EXPECT_EQ(run_options.quiet, 1u);
  EXPECT_EQ(run_options.database_format, 1u);  // -help is -h
  EXPECT_EQ(run_options.country[COUNTRY_WALES], 1u);
  EXPECT_EQ(run_options.country[COUNTRY_ENGLAND], 1u);
  EXPECT_EQ(run_options.debug_level, 9u);
  EXPECT_EQ(run_options.allocation_step, 64u);
  EXPECT_STREQ(run_options.reference_directory, "data/");
}

// A switch without digits counts as 0 and does not keep the default of 1000. In "-e 7x" the blank
// is skipped and reading ends at the x, which gives 7.
TEST(Options, NumbersReadLikeAtoi) {
  parse({"-e"});
  EXPECT_EQ(run_options.max_errors, 0u);
  parse({"-e0", "-tf", "-tt"});
  EXPECT_EQ(run_options.max_errors, 0u);
  EXPECT_EQ(run_options.input_type, INPUT_TAB);  // a later -t replaces the earlier
  parse({"-e 7x"});
  EXPECT_EQ(run_options.max_errors, 7u);
}

// Numbers past 32 bits mean the same on every platform: the nearest end of
// the int range, not their low 32 bits.
TEST(Options, NumbersPastThirtyTwoBits) {
  // The low 32 bits of 4294967296 are 0, and 4294998245 is 4294967296 + 30949. Cutting either
  // number short would therefore give a limit of 0 and ignore rule 30949, the two results ruled
  // out below.
  parse({"-e4294967296", "-j4294998245"});
  EXPECT_EQ(run_options.max_errors, (uint32_t)INT32_MAX);
  EXPECT_TRUE(rule_ignored((uint32_t)INT32_MAX));
  EXPECT_FALSE(rule_ignored(30949));
}

// A step must be positive to be taken. Both 0 and -5 leave 128 in place, and the negative one must
// not turn into a huge unsigned step.
TEST(Options, AllocationStepOfZeroKeepsTheDefault) {
  parse({"-a0"});
  EXPECT_EQ(run_options.allocation_step, 128u);
  parse({"-a-5"});
  EXPECT_EQ(run_options.allocation_step, 128u);
}

TEST(Options, FieldsAndRules) {
  // Field numbers on the command line count from 1 and the field table from 0, so -i5 marks entry
  // 4 and -i32 entry 31. Rule numbers are held unsigned, so -1 is found again as 4294967295.
  parse({"-i5", "-i32", "-n", "-j30941", "-j-1"});
  EXPECT_EQ(contract_fields[4].skip, 1u);
  EXPECT_EQ(contract_fields[31].skip, 1u);
  EXPECT_EQ(contract_fields[0].skip, 0u);
  EXPECT_EQ(run_options.only_listed_fields, 1u);
  EXPECT_TRUE(rule_ignored(30941));
  EXPECT_TRUE(rule_ignored(4294967295u));
  EXPECT_FALSE(rule_ignored(30942));
}

// Exactly 64 rules fit, 30000 to 30063; looking up the last one shows that the final slot is used.
// SixtyFifthRule covers the next one.
TEST(Options, SixtyFourRulesAccepted) {
  std::vector<std::string> args;
  for (int i = 0; i < 64; ++i) args.push_back("-j" + std::to_string(30000 + i));
  parse(args);
  EXPECT_EQ(run_options.ignored_rule_count, 64u);
  EXPECT_TRUE(rule_ignored(30063));
}

TEST(Options, FullTextOutputTurnsOtherLayoutsOff) {
  // Here -uc comes before the switches it turns off, and in the next call -uf comes after one, so
  // the order on the command line makes no difference. The tab layout, -ut, leaves -x and -h
  // standing.
  parse({"-uc", "-x", "-h", "-r", "-v"});
  EXPECT_EQ(run_options.output_type, OUTPUT_COMMA);
  EXPECT_EQ(run_options.explain + run_options.database_format + run_options.raw_output +
                run_options.verbose,
            0u);
  parse({"-x", "-uf"});
  EXPECT_EQ(run_options.explain, 0u);
  parse({"-ut", "-x", "-h"});
  EXPECT_EQ(run_options.output_type, OUTPUT_TAB);
  EXPECT_EQ(run_options.explain, 1u);
  EXPECT_EQ(run_options.database_format, 1u);
}

TEST(Options, BatchSettingsWinOverTheSwitches) {
  parse({"-f42", "-v", "-c", "-b", "-z", "-d3", "-y", "-o", "out.txt"});
  // The batch settings are applied as a separate step after parsing, so they win wherever -f stood
  // among the switches. They also turn on what was not asked for: no -r is given, yet raw output
  // is 1.
  apply_batch_settings();
  EXPECT_EQ(run_options.batch_mode, 1u);
  EXPECT_EQ(run_options.batch_number, 42u);
  EXPECT_EQ(run_options.verbose, 0u);
  EXPECT_EQ(run_options.raw_output, 1u);
  EXPECT_EQ(run_options.explain, 1u);
  EXPECT_EQ(run_options.update_control_file, 0u);
  EXPECT_EQ(run_options.wait_at_exit, 0u);
  EXPECT_EQ(run_options.no_validation, 0u);
  EXPECT_EQ(run_options.debug_level, 0u);
  EXPECT_EQ(run_options.quiet, 1u);
  EXPECT_EQ(run_options.allow_structure_errors, 0u);
  EXPECT_EQ(run_options.output_type, OUTPUT_FIXED);
  // "-o" alone gives an empty path; "out.txt" is then the data file.
  EXPECT_STREQ(run_options.batch_output_path, "");
  EXPECT_STREQ(run_state.data_file_name, "out.txt");
}

// One command line that must end the program, with the exit status and a regular expression for
// the text on stderr. The definition matters for -i: 24 is refused for a person record, while a
// contract record takes 32 and refuses 33.
struct StopCase {
  std::vector<std::string> args;
  const RecordDefinition *def;
  int status;
  const char *stderr_text;
};

// GoogleTest finds this by the argument's type and uses it to show a case in its output; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const StopCase &c, std::ostream *os) {
  for (const std::string &a : c.args) *os << a << ' ';
}

class OptionStops : public testing::TestWithParam<StopCase> {};

TEST_P(OptionStops, MessageAndStatus) {
  const StopCase &c = GetParam();
  // The parse runs in a child process, so its exit does not end the test run. A parse that returns
  // normally fails the case, as does a wrong status or text.
  EXPECT_EXIT(parse(c.args, c.def), testing::ExitedWithCode(c.status), c.stderr_text);
}

// Switches act in the order given. With -f12 ahead of -k the stop is already a batch one, with
// status 3 and a fixed-width line; with -k first it is the plain message and 255. The batch
// statuses 3 and 2 match the internal error numbers of the plain messages. A field number of -1 is
// shown unsigned, and one past the int range as 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionStops,
    testing::Values(
        StopCase{{"-k"},
                 &contract_definition,
                 255,
                 "^Unknown command line switch: -k\n57026- Internal Error: #3\n$"},
        StopCase{{"-i0"}, &contract_definition, 255, "^Field number out of range 0\n57026-"},
        StopCase{{"-i33"}, &contract_definition, 255, "^Field number out of range 33\n"},
        StopCase{{"-i24"}, &person_definition, 255, "^Field number out of range 24\n"},
        StopCase{{"-i-1"}, &contract_definition, 255, "^Field number out of range 4294967295\n"},
        StopCase{
            {"-i4294967297"}, &contract_definition, 255, "^Field number out of range 2147483647\n"},
        StopCase{{"-tx"}, &contract_definition, 255, "^Unknown command line switch: -tx\n"},
        StopCase{{"-u"}, &contract_definition, 255, "^Unknown command line switch: -u\n"},
        StopCase{{"-g7"}, &contract_definition, 255, "^Unknown command line switch: -g7\n"},
        StopCase{{"-gx"}, &contract_definition, 255, "^Unknown command line switch: -gx\n"},
        StopCase{{"-"}, &contract_definition, 255, "^Unknown command line switch: -\n"},
        StopCase{{"a.csv", "b.csv"},
                 &contract_definition,
                 255,
                 "^Too many input files: b.csv\n57026- Internal Error: #2\n$"},
        StopCase{{"-f12", "-k"},
                 &contract_definition,
                 3,
                 "^00000000 #############    ### ######## 3      ####   #\n$"},
        StopCase{{"-k", "-f12"}, &contract_definition, 255, "^Unknown command line switch: -k\n"},
        StopCase{{"-f1", "a.csv", "b.csv"},
                 &contract_definition,
                 2,
                 "^00000000 #############    ### ######## 2      ####   #\n$"}),
    [](const testing::TestParamInfo<StopCase> &info) {
      // GoogleTest needs a distinct name for each case, so the name is built from all arguments in
      // order, which keeps "-f12 -k" apart from "-k -f12".
      std::string args;
      for (const std::string &a : info.param.args) args += (args.empty() ? "" : " ") + a;
      return test_name_of(args);
    });

TEST(OptionStops, SixtyFifthRule) {
  std::vector<std::string> args;
  for (int i = 0; i < 65; ++i) args.push_back("-j" + std::to_string(30000 + i));
  EXPECT_EXIT(parse(args), testing::ExitedWithCode(255),
              "^Too many rules to ignore.57026- Internal Error: #3\n$");
}

// Each length is one more than fits: 255 characters for a file name limited to 254, and 256 for
// the two paths limited to 255. The two letters of the switch do not count towards the path.
TEST(OptionStops, OverlongArgumentsAreRefused) {
  std::string long_name(255, 'd');
  EXPECT_EXIT(parse({long_name}), testing::ExitedWithCode(255),
              "^Data file name is too long \\(at most 254 characters\\): d+\n57026- Internal "
              "Error: #3\n$");
  std::string long_path = "-p" + std::string(256, 'p');
  EXPECT_EXIT(parse({long_path}), testing::ExitedWithCode(255),
              "^Reference directory is too long \\(at most 255 characters\\)");
  std::string long_output = "-o" + std::string(256, 'o');
  EXPECT_EXIT(parse({long_output}), testing::ExitedWithCode(255), "^Batch output path is too long");
  // The longest that fit are taken whole.
  parse({std::string(254, 'd'), "-p" + std::string(255, 'p')});
  // Full lengths here show that the longest accepted values are not cut.
  EXPECT_EQ(strlen(run_state.data_file_name), 254u);
  EXPECT_EQ(strlen(run_options.reference_directory), 255u);
}

}  // namespace

// The report layout the switches choose: the header and the failure lines of
// a run come from this one row.
TEST(ReportLayouts, TheSwitchesChooseOneRow) {
  const struct {
    std::vector<std::string> switches;
    ReportLayoutRow layout;
  } cases[] = {
      {{}, LAYOUT_PLAIN},        {{"-x"}, LAYOUT_PLAIN},
      {{"-v"}, LAYOUT_PLAIN},    {{"-ut"}, LAYOUT_PLAIN},
      {{"-h"}, LAYOUT_DATABASE}, {{"-v", "-h"}, LAYOUT_DATABASE},
      {{"-r"}, LAYOUT_RAW},      {{"-h", "-r"}, LAYOUT_DATABASE_RAW},
      {{"-uc"}, LAYOUT_COMMA},   {{"-UF", "-h", "-r", "-v"}, LAYOUT_FIXED},
  };
  // The rows are compared by address, so a layout with equal contents in another row would not
  // pass. -x, -v and -ut alone keep the plain row, -h and -r together have a row of their own, and
  // -UF overrides the other switches given with it.
  for (const auto &c : cases) {
    std::vector<std::string> args = c.switches;
    args.insert(args.begin(), "data.csv");
    parse(args);
    EXPECT_EQ(report_layout(), &report_layouts[c.layout]) << testing::PrintToString(c.switches);
  }
}
