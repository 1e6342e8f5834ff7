// The run driver end to end: start-up, the character check, line splitting
// stops, progress marks, missing and unreadable files, in both modes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e.h"
#include "expected.h"

namespace {

// This is the [Main] section as it stands when a run stops inside its data: no checksum, record
// count or error count yet. IllegalCharacter expects it after the [Flags] section, so the key
// order here matters.
const std::string info_after_start =
    "[Main]\nRulesVersion=1.2\nVersion=2.27\nDateWritten=2007-08-31 10:04:56\n\n";

// A contract line of 32 fields; with -n no field is validated.
std::string record(const std::string &instid = "0001") {
  // Two fields stand here and the loop adds 30, which gives 32 fields and, with the default
  // INSTID, 70 characters. Other tests cut this text by position: substr(12) drops "57026,0001,x",
  // and dropping the last two characters leaves 31 fields.
  std::string line = "57026," + instid;
  for (int i = 0; i < 30; ++i) line += ",x";
  return line;
}

// Must be called before the program is run, since a missing reference file stops the run, as the
// MissingFile cases show. It serves program 57026; the 57025 tests below write their own set.
void write_reference_files(const WorkDir &dir) {
  dir.write_small_reference_files("57026");
}

// The three lines end in a line feed, in a carriage return with line feed, and in nothing. All
// three must count, and the carriage return must not be taken for an illegal character.
TEST(Run, CleanFileConsoleReportAndInformationFile) {
  WorkDir dir;
  write_reference_files(dir);
  // The last line has no line feed and is processed whole.
  dir.write("data.csv", record() + "\n" + record() + "\r\n" + record("0002"));
  RunResult r = dir.run("57026", {"data.csv", "-n"});
  // The exit status does not follow the usual convention: a completed run without counted errors
  // gives 1, while 0 stands for a run with errors or one stopped by its data.
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, contract_banner) << r;
  EXPECT_EQ(without_timing(r.out),
            "Processing data file data.csv.\n" + contract_small_loading +
                "\n00000000: ...\n\nComplete. 3 lines from data.csv were processed \n"
                "0 seconds elapsed. 3 records/second.\n0 Errors in 57026.err\n"
                "0 Warnings in 57026.err\n")
      << r;
  // The header is written even when there is nothing to report, so a clean report is the header
  // alone and not an empty or absent file.
  EXPECT_EQ(dir.read("57026.err"), plain_report_header);
  // Every rewrite of the store reverses the order of what it read.
  EXPECT_EQ(without_timing(dir.read("57026.INF")),
            "[Main]\nChecksum=24\nNumberOfErrors=0\nDateWritten=2007-08-31 10:04:56\n"
            "Version=2.27\nRulesVersion=1.2\nNumberOfRecords=3\nNumberOfWarnings=0\n\n"
            "[Time]\nSecondsPerRecord=3\nSecondsElapsed=0\n\n"
            "[Args]\nnArgs=3\nArg001=data.csv\nArg000=57026\nArg002=-n\n\n");
}

// With no line read there is no progress row either: the text goes from the loading messages to
// the summary without a "00000000: " in between. The status is still that of a clean run.
TEST(Run, EmptyFileProcessesNoLine) {
  WorkDir dir;
  write_reference_files(dir);
  dir.write("data.csv", "");
  RunResult r = dir.run("57026", {"data.csv"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_NE(
      r.out.find(contract_small_loading + "\n\nComplete. 0 lines from data.csv were processed \n"),
      std::string::npos)
      << r;
}

TEST(Run, DebugLevelShowsTheEntrySize) {
  WorkDir dir;
  write_reference_files(dir);
  dir.write("data.csv", "");
  RunResult r = dir.run("57026", {"data.csv", "-d1"});
  // With a start position of 0, rfind can match at the very beginning only, so this checks that
  // the size comes before all other output. The number that follows is not compared.
  EXPECT_EQ(r.out.rfind("Sizeof FLD:", 0), 0u) << r;
  EXPECT_NE(r.out.find("\n\nProcessing data file data.csv.\n"), std::string::npos) << r;
}

// Each row starts with the number of lines already done, so 120 lines give rows at 0, 50 and 100
// with 50, 50 and 20 marks. The blank line and summary right after the last row show that no
// further row is begun.
TEST(Run, ProgressRowsOfFifty) {
  WorkDir dir;
  write_reference_files(dir);
  std::string data;
  for (int i = 0; i < 120; ++i) data += record() + "\n";
  dir.write("data.csv", data);
  RunResult r = dir.run("57026", {"data.csv", "-n"});
  EXPECT_NE(r.out.find(contract_small_loading + "\n00000000: " + std::string(50, '.') +
                       "\n00000050: " + std::string(50, '.') +
                       "\n00000100: " + std::string(20, '.') + "\n\nComplete. 120 lines"),
            std::string::npos)
      << r;
}

// The byte is held as a string so that a zero byte can be joined to the line like any other. The
// shown form differs from it for that byte alone, which the message writes as a backslash and a 0.
struct IllegalCase {
  std::string name;
  std::string byte;   // the illegal byte
  std::string shown;  // as the message shows it
};

void PrintTo(const IllegalCase &c, std::ostream *os) {
  *os << c.name;
}

class IllegalCharacter : public testing::TestWithParam<IllegalCase> {};

// The bad line lies between two good ones, and the same message is followed into the report,
// standard error and the information file. Without -y the run ends there, so the third line is
// never reached.
TEST_P(IllegalCharacter, StopsTheRunOnItsLine) {
  const IllegalCase &c = GetParam();
  WorkDir dir;
  write_reference_files(dir);
  // "57026,0001,A" takes positions 1 to 12, so the byte lands on position 13, the number in the
  // message. substr(12) supplies the remaining 29 fields, which keeps the count at 32 and leaves
  // the byte as the line's one fault.
  dir.write("data.csv",
            record() + "\n57026,0001,A" + c.byte + record().substr(12) + "\n" + record() + "\n");
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q"});
  EXPECT_EQ(r.status, 0) << r;
  std::string message = "\nIllegal character (" + c.shown +
                        ") in Data File, Line 2 at position 13.\n"
                        "Processing terminated due to illegal character.\n";
  EXPECT_EQ(dir.read("57026.err"), plain_report_header +
                                       "\ndata.csv         Line 00000002: Data Structure Error " +
                                       message + "\n");
  // Standard error just points to the report; the character and its position are not repeated
  // there.
  EXPECT_EQ(r.err, contract_banner +
                       "\ndata.csv         Line 00000002: Data Structure Error, please see error "
                       "file. \n")
      << r;
  EXPECT_EQ(r.out, "Processing data file data.csv.\n" + contract_small_loading) << r;
  // The same message as in the report, but with its line feed turned into a blank, because an
  // entry of the information file takes one line.
  EXPECT_EQ(dir.read("57026.INF"),
            "[Flags]\nDataStructureError=Illegal character (" + c.shown +
                ") in Data File, Line 2 at position 13. Processing terminated due to illegal "
                "character.\n\n" +
                info_after_start);
}

// The zero byte needs the count constructor: a string made from the literal "\0" would end at that
// byte and be empty, and the case would then test a legal line. Bytes 80 and FF are negative where
// char is signed, so they catch a check that compares plain chars.
INSTANTIATE_TEST_SUITE_P(Bytes, IllegalCharacter,
                         testing::Values(IllegalCase{"Tab", "\t", "\t"},
                                         IllegalCase{"Byte80", "\x80", "\x80"},
                                         IllegalCase{"ByteFF", "\xff", "\xff"},
                                         IllegalCase{"Control01", "\x01", "\x01"},
                                         // Text mode on Windows ends a file at this byte.
                                         IllegalCase{"CtrlZ", "\x1a", "\x1a"},
                                         IllegalCase{"Nul", std::string(1, '\0'), "\\0"}),
                         [](const testing::TestParamInfo<IllegalCase> &i) { return i.param.name; });

// 7F is the last value below 80, which is refused above, so this fixes the upper end of the legal
// range. The byte again stands at position 13 of a line with 32 fields.
TEST(Run, DeleteIsALegalCharacter) {
  WorkDir dir;
  write_reference_files(dir);
  dir.write("data.csv", "57026,0001,A\x7f" + record().substr(12) + "\n");
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(dir.read("57026.err"), plain_report_header);
}

TEST(Run, AllowedStructureErrorsAreAllReportedAndTheRunGoesOn) {
  WorkDir dir;
  write_reference_files(dir);
  // Line 1: two tabs; line 2: empty; line 3: a quote error; line 4: 31 fields.
  std::string line4 = record().substr(0, record().size() - 2);
  dir.write("data.csv", "57026,0\t01,\t" + record().substr(11) + "\n\n\"57026\"x" +
                            record().substr(5) + "\n" + line4 + "\n");
  // With -y each structure error is reported and reading goes on. Such errors do not change the
  // status, which stays 1.
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q", "-y"});
  EXPECT_EQ(r.status, 1) << r;
  const std::string at = "\ndata.csv         Line ";
  EXPECT_EQ(dir.read("57026.err"),
            plain_report_header + at +
                "00000001: Data Structure Error \nIllegal character (\t) in Data File, Line 1 at "
                "position 8.\nProcessing terminated due to illegal character.\n\n" +
                at +
                "00000001: Data Structure Error \nIllegal character (\t) in Data File, Line 1 at "
                "position 12.\nProcessing terminated due to illegal character.\n\n" +
                at +
                "00000002: Data Structure Error Zero length line(ln= 00000002) in Data File.\n" +
                at + "00000003: Data Structure Error Illegal character (\") in Data File\n\n" + at +
                "00000003: Data Structure Error Only -1 fields in Line 00000003\n\n" + at +
                "00000004: Data Structure Error Only 31 fields in Line 00000004\n\n");
  // The information file keeps the last one.
  EXPECT_NE(dir.read("57026.INF").find("DataStructureError=Only 31 fields in Line 00000004\n"),
            std::string::npos);
  // The empty line and the one that could not be split count as processed too.
  EXPECT_NE(r.out.find("Complete. 4 lines from data.csv"), std::string::npos) << r;
}

// The information file holds the Ctrl-Z byte of the message; reading the file
// back in text mode on Windows would end it there and lose what follows.
TEST(Run, AllowedCtrlZKeepsTheWholeInformationFile) {
  WorkDir dir;
  write_reference_files(dir);
  dir.write("data.csv",
            record() + "\n57026,0001,A\x1a" + record().substr(12) + "\n" + record() + "\n");
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q", "-y"});
  EXPECT_EQ(r.status, 1) << r;
  std::string info = dir.read("57026.INF");
  EXPECT_NE(info.find("DataStructureError=Illegal character (\x1a) in Data File, Line 2 at "
                      "position 13. Processing terminated due to illegal character.\n"),
            std::string::npos)
      << info;
  // These keys follow the message in the file or are added at the end of the run, so they would be
  // missing if a rewrite had lost what stands after the byte.
  for (const char *key : {"\nRulesVersion=", "\nDateWritten=", "\nNumberOfRecords=3\n"})
    EXPECT_NE(info.find(key), std::string::npos) << key << "\n" << info;
}

TEST(Run, ShortLinesOnlyForIdentifiersWithZeroAsThirdCharacter) {
  WorkDir dir;
  write_reference_files(dir);
  std::string short_line = record().substr(0, record().size() - 2);  // 31 fields
  // Both lines have the same 31 fields and differ in the first field alone. The 06926 line passes
  // without a report and the 57026 line stops the run, so the shortage is judged together with the
  // identifier.
  dir.write("data.csv", "06926" + short_line.substr(5) + "\n" + short_line + "\n");
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(dir.read("57026.err"),
            plain_report_header +
                "\ndata.csv         Line 00000002: Data Structure Error Only 31 fields in Line "
                "00000002\n\n");
}

TEST(Run, ShortFixedLengthLine) {
  WorkDir dir;
  write_reference_files(dir);
  // One character short leaves the last field incomplete, so 31 of the 32 fields are full. In this
  // format the shortage is found from the length, as there are no separators to count.
  dir.write("data.txt", "57026" + std::string(120, 'A') + "\n");  // 125 of 126 characters
  RunResult r = dir.run("57026", {"data.txt", "-n", "-q", "-tf"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(dir.read("57026.err"),
            plain_report_header +
                "\ndata.txt         Line 00000001: Data Structure Error Only 31 full field(s) in "
                "Line 00000001\n\n");
}

TEST(Run, LongLineIsOneLine) {
  WorkDir dir;
  write_reference_files(dir);
  // 4094 characters and more up to the line feed: one line, too long. The
  // characters after the first 4094 are passed over, not taken as a line.
  std::string line = record();
  // The record has 70 characters, so 4024 more fill it to 4094, and the seven of "57026,x" go
  // beyond. Taken as a line of their own, those seven would give a second report and a count of 2;
  // -y keeps the run going so that this would show.
  line += std::string(4094 - line.size(), 'y') + "57026,x";
  dir.write("data.csv", line + "\n");
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q", "-y"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(dir.read("57026.err"),
            plain_report_header +
                "\ndata.csv         Line 00000001: Data Structure Error Line longer than 4094 "
                "characters in Line 00000001\n");
  EXPECT_NE(r.out.find("Complete. 1 lines"), std::string::npos) << r;
}

// One run with one file taken away. Normal mode ends with 255 and leaves no information file;
// batch mode ends with 4 and leaves one that names the stop.
struct MissingCase {
  std::string name;
  std::vector<std::string> args;
  std::string missing;  // file removed before the run
  int status;
  std::string err_tail;  // after the banner (normal mode) or all of it (batch)
  std::string info;      // the information file afterwards ("" = absent)
};

void PrintTo(const MissingCase &c, std::ostream *os) {
  *os << c.name;
}

class MissingFile : public testing::TestWithParam<MissingCase> {};

// Every file the cases may need is written first and one is then removed, so the stop can come
// from that file alone.
TEST_P(MissingFile, StopsWithItsCode) {
  const MissingCase &c = GetParam();
  WorkDir dir;
  write_reference_files(dir);
  dir.write("57026.bin", std::string(4, '\0'));
  dir.write("57026rl.csv", "Rule,a,b,c,Text\n");
  dir.write("data.csv", record() + "\n");
  // BatchNoOutputPath names a file that was never written, so removing an absent file has to be
  // harmless here. That case stops for want of the -o switch instead.
  dir.remove(c.missing);
  RunResult r = dir.run("57026", c.args);
  EXPECT_EQ(r.status, c.status) << r;
  // Batch mode is recognised by -f as the second argument, so a new batch case must keep that
  // order. Otherwise the test would expect the banner and look at the wrong information file.
  bool batch = c.args.size() > 1 && c.args[1].rfind("-f", 0) == 0;
  EXPECT_EQ(r.err, (batch ? "" : contract_banner) + c.err_tail) << r;
  // The number given with -f becomes the file name, padded to eight digits: -f42 gives
  // 00000042.INF.
  EXPECT_EQ(dir.read(batch ? "00000042.INF" : "57026.INF"), c.info);
}

const std::string batch_stop_4 = "00000000 #############    ### ######## 4      ####   #\n";
const std::string finput_info = "[Flags]\nInternalError=IERR_FINPUT\n\n";

// In batch mode the two text files are still named by a "Can't open" line before the stop line,
// while the data file and the postcodes give the stop line alone. Batch runs need the text files
// without -x; in normal mode the short texts case has to ask for them with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingFile,
    testing::Values(
        MissingCase{"DataFile",
                    {"data.csv"},
                    "data.csv",
                    255,
                    "Can't open: data.csv\n57026- Internal Error: #4\n",
                    ""},
        MissingCase{"Postcodes",
                    {"data.csv"},
                    "postcode.csv",
                    255,
                    "Can't open: postcode.csv\n57026- Internal Error: #4\n",
                    ""},
        MissingCase{"SubjectCodes",
                    {"data.csv"},
                    "klemcode.csv",
                    255,
                    "Can't open: klemcode.csv\n57026- Internal Error: #4\n",
                    ""},
        MissingCase{"ValidEntries",
                    {"data.csv"},
                    "57026va.csv",
                    255,
                    "Can't open: 57026va.csv\n57026- Internal Error: #4\n",
                    ""},
        MissingCase{"ShortTexts",
                    {"data.csv", "-x"},
                    "57026.bin",
                    255,
                    "Can't open: 57026.bin\n57026- Internal Error: #4\n",
                    ""},
        MissingCase{"BatchDataFile",
                    {"data.csv", "-f42", "-oout.txt"},
                    "data.csv",
                    4,
                    batch_stop_4,
                    finput_info},
        MissingCase{
            "BatchNoOutputPath", {"data.csv", "-f42"}, "none", 4, batch_stop_4, finput_info},
        MissingCase{"BatchLongTexts",
                    {"data.csv", "-f42", "-oout.txt"},
                    "57026rl.csv",
                    4,
                    "Can't open: 57026rl.csv\n" + batch_stop_4,
                    finput_info},
        MissingCase{"BatchShortTexts",
                    {"data.csv", "-f42", "-oout.txt"},
                    "57026.bin",
                    4,
                    "Can't open: 57026.bin\n" + batch_stop_4,
                    finput_info},
        MissingCase{"BatchPostcodes",
                    {"data.csv", "-f42", "-oout.txt"},
                    "postcode.csv",
                    4,
                    batch_stop_4,
                    finput_info}),
    [](const testing::TestParamInfo<MissingCase> &i) { return i.param.name; });

// With -g6 the report is 57126.err instead of 57026.err. The summary must name the file really
// written, and no report may appear under the usual name.
TEST(Run, NormalRunReportNamesAndAlternateReportName) {
  WorkDir dir;
  write_reference_files(dir);
  dir.write("data.csv", record() + "\n");
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q", "-g6"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_TRUE(dir.exists("57126.err")) << r;
  EXPECT_FALSE(dir.exists("57026.err")) << r;
  EXPECT_NE(r.out.find("0 Errors in 57126.err\n"), std::string::npos) << r;
}

// A failed read must not pass for the end of the data, or the run would report success after zero
// lines. Both modes are tried on the same folder.
TEST(Run, ReadErrorIsNoEndOfFile) {
  // A directory opens for reading here and then fails every read; Windows
  // does not open it at all, and the run stops before its first line.
  const bool opens = !windows_programs();
  WorkDir dir;
  write_reference_files(dir);
  mkdir(dir.file("folder").c_str(), 0755);
  RunResult r = dir.run("57026", {"folder", "-q"});
  EXPECT_EQ(r.status, 255) << r;
  EXPECT_EQ(r.err, contract_banner + (opens ? "Can't read" : "Can't open") +
                       ": folder\n57026- Internal Error: #4\n")
      << r;
  EXPECT_EQ(r.out.find("Complete."), std::string::npos) << r;

  // The batch run loads these two files before it reads data; without them it would stop on them
  // and never reach the folder.
  dir.write("57026.bin", std::string(4, '\0'));
  dir.write("57026rl.csv", "Rule,a,b,c,Text\n");
  r = dir.run("57026", {"folder", "-f42", "-oout.txt"});
  EXPECT_EQ(r.status, 4) << r;
  EXPECT_EQ(r.err, std::string(opens ? "00000001" : "00000000") +
                       " #############    ### ######## 4      ####   #\n")
      << r;
  // Only the beginning is compared, since a run that got as far as reading may have more sections
  // after this one.
  EXPECT_EQ(dir.read("00000042.INF").find("[Flags]\nInternalError=IERR_FINPUT\n"), 0u);
}

}  // namespace

namespace {

// Person lines of 23 fields; with -n -i1 -i2 only RECID and INSTID are
// validated, and an empty INSTID list makes every INSTID fail.
std::string person_line(int errors) {
  // The INSTID fails on every line, which gives one error; a RECID of 57024 adds the second. Any
  // argument other than 2 gives the line with one error.
  std::string line = errors == 2 ? "57024,0001" : "57025,0001";
  for (int i = 0; i < 21; ++i) line += ",x";
  return line + "\n";
}

// Each number is the count of errors its line shall give, against a limit of 5. Without -q the
// progress marks are printed, and a line with errors shows as X.
RunResult run_error_limit(const WorkDir &dir, const std::vector<int> &errors_per_line) {
  dir.write_small_reference_files("57025");
  std::string data;
  for (int errors : errors_per_line) data += person_line(errors);
  dir.write("data.csv", data);
  return dir.run("57025", {"data.csv", "-e5", "-n", "-i1", "-i2"});
}

TEST(ErrorLimit, ReachedExactlyStopsBeforeTheNextLineWithoutMessage) {
  WorkDir dir;
  RunResult r = run_error_limit(dir, {2, 2, 1, 1, 1});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_NE(r.out.find("\n00000000: XXX\n\nComplete. 3 lines from data.csv were processed \n"),
            std::string::npos)
      << r;
  EXPECT_NE(r.out.find("5 Errors in 57025.err\n"), std::string::npos) << r;
}

TEST(ErrorLimit, ExceededWritesTheMessageAfterTheLine) {
  WorkDir dir;
  RunResult r = run_error_limit(dir, {2, 2, 2, 1});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_NE(r.out.find("\n00000000: XXX\nThe maximum number of errors has been exceeded.\n"
                       "Processing will be terminated.\n\n\nComplete. 3 lines from data.csv were "
                       "processed \n"),
            std::string::npos)
      << r;
  EXPECT_NE(r.out.find("6 Errors in 57025.err\n"), std::string::npos) << r;
}

TEST(ErrorLimit, ZeroMeansNoLimit) {
  WorkDir dir;
  dir.write_small_reference_files("57025");
  std::string data;
  for (int i = 0; i < 1200; ++i) data += person_line(1);
  dir.write("data.csv", data);
  RunResult r = dir.run("57025", {"data.csv", "-e0", "-q", "-n", "-i2"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_NE(r.out.find("Complete. 1200 lines"), std::string::npos) << r;
  r = dir.run("57025", {"data.csv", "-q", "-n", "-i2"});  // the default limit of 1000
  EXPECT_NE(r.out.find("Complete. 1000 lines"), std::string::npos) << r;
}

// Switch numbers mean the same on every platform: beyond the int range the
// nearest end of it, never their low 32 bits.
TEST(SwitchNumbers, PastThirtyTwoBitsAtTheEndOfTheRange) {
  const struct {
    const char *switch_text;
    int status;
    const char *shown;  // in standard output or standard error
  } cases[] = {
      {"-e+2", 0, "Complete. 1 lines"},                                 // 2 errors a line
      {"-e 2", 0, "Complete. 1 lines"},                                 // blanks before the number
      {"-e4294967297", 0, "Complete. 3 lines"},                         // not a limit of 1
      {"-e-4294967295", 0, "Complete. 3 lines"},                        // not a limit of 1
      {"-i4294967297", 255, "Field number out of range 2147483647\n"},  // not field 1
  };
  WorkDir dir;
  dir.write_small_reference_files("57025");
  dir.write("data.csv", person_line(2) + person_line(2) + person_line(2));
  for (const auto &c : cases) {
    // The tested switch comes last, after -i1 and -i2, so these two fields are checked in every
    // case and the -e rows have errors to count.
    RunResult r = dir.run("57025", {"data.csv", "-q", "-n", "-i1", "-i2", c.switch_text});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << r;
  }
}

}  // namespace
