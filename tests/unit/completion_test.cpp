// Completion statistics on the console and in the information file, and the
// control-file update of -c.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "contract_rules.h"
#include "e2e.h"
#include "engine_fixture.h"
#include "test_names.h"

namespace {

// A finished contract run in a fresh current directory.
class Completion : public testing::Test {
 protected:
  // The current directory is saved before the move so that TearDown can return to it. The move
  // comes before the run because the record names are bare file names, which resolve against the
  // current directory.
  void SetUp() override {
    ASSERT_TRUE(getcwd(previous_directory, sizeof previous_directory));
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    engine_reset(&contract_definition);
    snprintf(run_state.data_file_name, sizeof run_state.data_file_name, "data.csv");
    name_run_records("57026.INF", "57026.err");
    // With this identifier and RecordType 57026, the tests expect the control file 0001_026.ctl:
    // the identifier, an underscore and the last three digits of 57026.
    snprintf(run_state.institution_id, sizeof run_state.institution_id, "0001");
    run_state.line_number = 3;
    run_state.checksum = 65;
    run_state.start_time = 1000;
    // The same start and end time means zero elapsed seconds. The tests then expect the rate to be
    // the line count itself, here 3.
    run_state.end_time = 1000;
  }
  // Runs before the members are destroyed, so the process has already left the directory when dir
  // goes out of scope.
  void TearDown() override { ASSERT_EQ(chdir(previous_directory), 0); }

  // Runs write_completion with the arguments and returns standard output.
  std::string complete(std::vector<std::string> args = {"57026", "data.csv"}) {
    // The pointers lead into the strings of args, which is a copy owned by this call. They stay
    // valid until write_completion returns as long as args is not changed after this loop.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    testing::internal::CaptureStdout();
    write_completion((int)argv.size(), argv.data());
    return testing::internal::GetCapturedStdout();
  }
  // The text is copied into the returned string, so it outlives the local buffer. An empty result
  // can mean a key without a value as well as a missing key, so it does not prove that the key is
  // in the file.
  std::string value(const char *section, const char *key, const char *file) {
    char result[32];
    profile_get(section, key, result, file);
    return result;
  }
  // Lists the current directory, so a test has to call it before it moves elsewhere. The names
  // come in the order of readdir, which is not sorted.
  std::vector<std::string> control_files() {
    std::vector<std::string> names;
    if (DIR *d = opendir(".")) {
      while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // The length test comes first because size() - 4 would wrap around for a shorter name and
        // substr would throw.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ctl") names.push_back(name);
      }
      closedir(d);
    }
    return names;
  }

  WorkDir dir;
  char previous_directory[4096];
};

// What the values of SetUp print when no error or warning was counted. Cases that change the line
// count, the times or the counts cannot use it.
const std::string kCompleteLines =
    "\n\nComplete. 3 lines from data.csv were processed \n"
    "0 seconds elapsed. 3 records/second.\n"
    "0 Errors in 57026.err\n"
    "0 Warnings in 57026.err\n";

TEST_F(Completion, ConsoleLinesAndInformationFile) {
  // The two counts differ so that a mix-up of errors and warnings would show on the console and in
  // the file.
  report_counts.warning_count = 2;
  report_counts.error_count = 1;
  EXPECT_EQ(complete({"57026", "data.csv", "-w9", "-x"}),
            "\n\nComplete. 3 lines from data.csv were processed \n"
            "0 seconds elapsed. 3 records/second.\n"
            "1 Errors in 57026.err\n"
            "2 Warnings in 57026.err\n");
  const char *info = "57026.INF";
  EXPECT_EQ(value("Main", "NumberOfRecords", info), "3");
  EXPECT_EQ(value("Main", "NumberOfErrors", info), "1");
  EXPECT_EQ(value("Main", "NumberOfWarnings", info), "2");
  EXPECT_EQ(value("Main", "Checksum", info), "65");
  EXPECT_EQ(value("Time", "SecondsElapsed", info), "0");
  // The key holds records per second, the same figure as on the console: 3 lines in 0 seconds give
  // 3.
  EXPECT_EQ(value("Time", "SecondsPerRecord", info), "3");
  EXPECT_EQ(value("Args", "Arg000", info), "57026");
  EXPECT_EQ(value("Args", "Arg003", info), "-x");
  EXPECT_EQ(value("Args", "nArgs", info), "4");
  EXPECT_EQ(value("Main", "ExitCode", info), "") << "only batch runs record the exit code";
  // update_control_file is not set in this test, so no control file may appear.
  EXPECT_TRUE(control_files().empty());
}

// One run's line count, duration and checksum byte, with the texts expected for them. The rate is
// a whole number, rounded down: 120 lines in 7 seconds give 17, and 5 lines in 10 seconds give 0.
struct RateCase {
  const char *name;
  uint32_t lines;
  int32_t seconds;
  int8_t checksum;
  std::string elapsed, rate, checksum_text;
};

class Rates : public Completion, public testing::WithParamInterface<RateCase> {};

TEST_P(Rates, Values) {
  const RateCase &c = GetParam();
  run_state.line_number = c.lines;
  // Only the difference from the start time matters, so the start set in SetUp is kept.
  run_state.end_time = run_state.start_time + c.seconds;
  run_state.checksum = c.checksum;
  const std::string out = complete();
  EXPECT_NE(out.find(c.elapsed + " seconds elapsed. " + c.rate + " records/second.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(value("Time", "SecondsElapsed", "57026.INF"), c.elapsed);
  EXPECT_EQ(value("Time", "SecondsPerRecord", "57026.INF"), c.rate);
  // The widened value is printed as unsigned 32 bits: -61 becomes 4294967296 - 61 = 4294967235,
  // and -128 becomes 4294967168.
  EXPECT_EQ(value("Main", "Checksum", "57026.INF"), c.checksum_text);
}

// The checksum byte is widened as a signed byte: 195 is -61.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rates,
    testing::Values(RateCase{"Plain", 120, 7, 65, "7", "17", "65"},
                    RateCase{"NoSecondAndHighChecksum", 120, 0, (int8_t)195, "0", "120",
                             "4294967235"},
                    RateCase{"NoLine", 0, 0, (int8_t)128, "0", "0", "4294967168"},
                    RateCase{"MoreSecondsThanLines", 5, 10, 127, "10", "0", "127"}),
    [](const testing::TestParamInfo<RateCase> &info) { return std::string(info.param.name); });

// A batch run is silent and records its outcome; the whole file shows the
// order in which the values were set (each rewrite reverses the order).
TEST_F(Completion, BatchRunRecordsExitCode) {
  name_run_records("00000042.INF", "57026.err");
  run_options.batch_mode = 1;
  // Set together with batch mode to show that batch mode wins.
  run_options.update_control_file = 1;
  run_state.line_number = 2;
  EXPECT_EQ(complete({"57026"}), "");
  // The whole text is compared, so an added key or a changed order of writing fails here even if
  // each value is right.
  EXPECT_EQ(dir.read("00000042.INF"),
            "[Args]\nArg000=57026\nnArgs=1\n\n"
            "[Time]\nSecondsElapsed=0\nSecondsPerRecord=2\n\n"
            "[Main]\nExitCode=1\nNumberOfWarnings=0\nNumberOfRecords=2\nNumberOfErrors=0\n"
            "Checksum=65\n\n");
  EXPECT_TRUE(control_files().empty()) << "a batch run never updates the control file";
  report_counts.error_count = 1;
  complete({"57026"});
  // The second run replaces the value in the same file. The code is 1 without errors and 0 with
  // them, the reverse of the usual process exit code.
  EXPECT_EQ(value("Main", "ExitCode", "00000042.INF"), "0");
}

const std::string kUpdate =
    "\nUpdating Control File 0001_026.ctl...\n"
    "    Format=csv\n"
    "    NumberOfRecords=3\n"
    "    Checksum=65\n";
const std::string kHeading = "\nNote - the following action(s) need to be taken.\n";

// An empty before means that the run starts without a control file. console_after_update holds the
// lines for values that had to be filled in, followed by the notes to the user.
struct ControlCase {
  const char *name;
  uint32_t input_type;
  std::string before;  // the control file before the run
  std::string console_after_update;
};

class ControlFile : public Completion, public testing::WithParamInterface<ControlCase> {};

TEST_P(ControlFile, UpdatedAndNotes) {
  const ControlCase &c = GetParam();
  if (!c.before.empty()) dir.write("0001_026.ctl", c.before);
  run_options.update_control_file = 1;
  run_options.input_type = c.input_type;
  std::string expected_update = kUpdate;
  // Tab-separated input is reported as asc, like fixed-length input. The replacement is made
  // before kCompleteLines is put in front, because the name data.csv there must stay as it is.
  if (c.input_type != INPUT_COMMA) expected_update.replace(expected_update.find("csv"), 3, "asc");
  EXPECT_EQ(complete(), kCompleteLines + expected_update + c.console_after_update);
  const char *control = "0001_026.ctl";
  EXPECT_EQ(value("Institution", "DORVID", control), "0001");
  EXPECT_EQ(value("Data", "RecordType", control), "57026");
  EXPECT_EQ(value("Data", "Format", control), c.input_type == INPUT_COMMA ? "csv" : "asc");
  EXPECT_EQ(value("Control", "NumberOfRecords", control), "3");
  EXPECT_EQ(value("Control", "Checksum", control), "65");
  EXPECT_EQ(value("Control", "AutoControl", control), "True");
  const std::string text = dir.read(control);
  // The leading newline ties the key to the start of a line. The text is searched because value()
  // returns the same empty string for an empty key and a missing one.
  for (const char *key : {"\nName=", "\nEmail=", "\nTelephone=", "\nFax="})
    EXPECT_NE(text.find(key), std::string::npos) << key << " in\n" << text;
}

// Only values that were missing or empty are listed as filled in, so Transaction=Amend is not
// printed. Either Email or Fax satisfies the last note: with only Email missing no note follows,
// yet the heading is still printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlFile,
    testing::Values(
        ControlCase{"NewFile", INPUT_COMMA, "",
                    "    Transaction=Create\n    Name=\n    Email=\n    Telephone=\n    Fax=\n" +
                        kHeading + "    Edit the control file to include a Contact Name.\n" +
                        "    Edit the control file to include a Contact Telephone #.\n" +
                        "    Edit the control file to include either a Contact Email or Fax #.\n"},
        ControlCase{"NameAndTelephoneGiven", INPUT_FIXED,
                    "; edited by hand\n[Control]\nTransaction=Amend\nOther=kept\n"
                    "[Contact]\nName=Jo Bloggs\nTelephone=0123\n",
                    "    Email=\n    Fax=\n" + kHeading +
                        "    Edit the control file to include either a Contact Email or Fax #.\n"},
        ControlCase{"OnlyEmailMissing", INPUT_TAB,
                    "[Control]\nTransaction=Create\n[Contact]\nName=Jo\nTelephone=1\nFax=2\n",
                    "    Email=\n" + kHeading},
        ControlCase{"EmptyValuesCountAsMissing", INPUT_COMMA,
                    "[Control]\nTransaction=\n[Contact]\nName=\nEmail=a@b\nTelephone=1\nFax=2\n",
                    "    Transaction=Create\n    Name=\n" + kHeading +
                        "    Edit the control file to include a Contact Name.\n"}),
    [](const testing::TestParamInfo<ControlCase> &info) { return std::string(info.param.name); });

TEST_F(Completion, ExistingValuesLeftAlone) {
  dir.write("0001_026.ctl", "[Control]\nTransaction=Amend\nOther=kept\n[Contact]\nName=Jo\n");
  run_options.update_control_file = 1;
  complete();
  EXPECT_EQ(value("Control", "Transaction", "0001_026.ctl"), "Amend");
  EXPECT_EQ(value("Control", "Other", "0001_026.ctl"), "kept");
  EXPECT_EQ(value("Contact", "Name", "0001_026.ctl"), "Jo");
}

// A data file without lines leaves the identifier empty: the control file's
// name then begins with the underscore, still in the current directory.
TEST_F(Completion, EmptyInstitutionIdNamesUnderscoreFile) {
  run_state.institution_id[0] = '\0';
  run_state.line_number = 0;
  run_options.update_control_file = 1;
  const std::string out = complete();
  EXPECT_NE(out.find("\nUpdating Control File _026.ctl...\n"), std::string::npos) << out;
  EXPECT_EQ(control_files(), std::vector<std::string>{"_026.ctl"});
}

class UnsafeInstitutionId : public Completion, public testing::WithParamInterface<const char *> {};

// An identifier that is not a plain code of letters and digits could name a
// file elsewhere: the control file is left alone, and the user told why.
TEST_P(UnsafeInstitutionId, ControlFileLeftAlone) {
  // The run takes place one level down, in run/, so a file written through "../" would land in
  // outer, where the test can see it.
  WorkDir outer;
  ASSERT_EQ(chdir(outer.path().c_str()), 0);
  ASSERT_EQ(mkdir("run", 0777), 0);
  ASSERT_EQ(chdir("run"), 0);
  snprintf(run_state.institution_id, sizeof run_state.institution_id, "%s", GetParam());
  name_run_records("57026.INF", "57026.err");
  run_options.update_control_file = 1;
  const std::string out = complete();
  EXPECT_EQ(out, kCompleteLines + "\nControl file not updated: INSTID \"" + GetParam() +
                     "\" of line 1 holds characters other than letters and digits.\n");
  EXPECT_TRUE(control_files().empty());
  std::vector<std::string> outside;
  if (DIR *d = opendir(outer.path().c_str())) {
    while (dirent *e = readdir(d)) outside.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_EQ(outside.size(), 3u) << "only ., .. and run/ in the parent directory";
  // outer is destroyed at the end of this body, before TearDown, so the process has to leave it
  // here.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsafeInstitutionId,
                         testing::Values("../x", "..", "a/b", "a.b", "AB C", "ab-1"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           // GoogleTest accepts only letters, digits and underscores in test
                           // names, and these identifiers hold other characters.
                           return test_name_of(info.param);
                         });

}  // namespace
