// Hostile input end to end: whatever a file or an argument holds, a run ends
// with a defined exit status and a clear message, and touches no file it
// must not (the data file, a read-only control file, anything outside the
// current directory).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e.h"
#include "files.h"

namespace {

// A contract line of 32 fields; with -n no field is validated.
std::string record(const std::string &recid = "57026") {
  std::string line = recid + ",0001";
  for (int i = 0; i < 30; ++i) line += ",x";
  return line;
}

void write_reference_files(const WorkDir &dir) {
  dir.write_small_reference_files("57026");
  dir.write("57026.bin", std::string(4, '\0'));
  dir.write("57026rl.csv", "Rule,a,b,c,Text\n");
}

size_t count_of(const std::string &text, const std::string &word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Data files
// ---------------------------------------------------------------------------

struct DataCase {
  const char *name;
  std::function<std::string()> data;
  std::vector<std::string> args;  // after the data file name
  int status;
  const char *report;  // the file that gets the structure errors
  size_t structure_errors;
  std::vector<std::string> report_has;
  std::string out_has;
};

void PrintTo(const DataCase &c, std::ostream *os) {
  *os << c.name;
}

std::string every_high_byte() {
  std::string bytes;
  for (int c = 0x80; c <= 0xFF; ++c) bytes += (char)c;
  return bytes;
}

const std::string nul_nul("\0\0", 2);
const size_t record_length = record().size();

const DataCase data_cases[] = {
    {"Line100000",
     [] { return record() + std::string(100000 - record_length, 'y') + "\n"; },
     {"-n", "-q"},
     0,
     "57026.err",
     1,
     {"Line longer than 4094 characters in Line 00000001"},
     ""},
    // One line: its first 4094 characters begin with no record code and are
    // never too short; the rest is passed over.
    {"SingleLine50MB",
     [] { return std::string(50u << 20, 'y'); },
     {"-n", "-q", "-e0", "-y"},
     1,
     "57026.err",
     1,
     {"Line longer than 4094 characters in Line 00000001"},
     "Complete. 1 lines"},
    {"NulBytes",
     [] { return record() + nul_nul + "\n"; },
     {"-n", "-q", "-y"},
     1,
     "57026.err",
     2,
     {"Illegal character (\\0) in Data File, Line 1 at position " +
      std::to_string(record_length + 2) + "."},
     "Complete. 1 lines"},
    {"NulByteInBatchMode",
     [] { return record() + nul_nul + "\n"; },
     {"-f3", "-oout.txt"},
     0,
     "00000003.ERRORS",
     1,
     {"Illegal character (\\0) in Data File, Line 1"},
     ""},
    {"EveryHighByte",
     [] { return record() + every_high_byte() + "\n"; },
     {"-n", "-q", "-y"},
     1,
     "57026.err",
     128,
     {"Illegal character (\x80) in Data File, Line 1 at position " +
          std::to_string(record_length + 1) + ".",
      "Illegal character (\xff) in Data File, Line 1 at position " +
          std::to_string(record_length + 128) + "."},
     "Complete. 1 lines"},
    {"OnlyLineFeeds",
     [] { return std::string(4, '\n'); },
     {"-q"},
     0,
     "57026.err",
     1,
     {"Zero length line(ln= 00000001) in Data File."},
     ""},
    {"OnlyLineFeedsAllowed",
     [] { return std::string(4, '\n'); },
     {"-n", "-q", "-y"},
     1,
     "57026.err",
     4,
     {"Zero length line(ln= 00000004) in Data File."},
     "Complete. 4 lines"},
    // Carriage returns alone end no line: the first is an illegal character.
    {"CarriageReturnLineEnds",
     [] { return record() + "\r" + record() + "\r" + record() + "\r"; },
     {"-n", "-q"},
     0,
     "57026.err",
     1,
     {"Illegal character (\r) in Data File, Line 1 at position " +
      std::to_string(record_length + 1) + "."},
     ""},
    // An identifier of one or two characters has no third character, so a
    // short line is never too short, whatever line came before it.
    {"ShortIdentifiersAfterARecord",
     [] { return record() + "\nA\n,\n\"\"\n\"\n"; },
     {"-n", "-q"},
     1,
     "57026.err",
     0,
     {},
     "Complete. 5 lines"},
    {"ShortLineAfterARecordIsValidated",
     [] { return record() + "\nA\n"; },
     {"-q", "-i1", "-i2", "-i3"},
     0,
     "57026.err",
     0,
     {"00000002                  004 STAFFID  030946 0099  <>"},
     "Complete. 2 lines"},
    {"ShortFixedLengthLineAfterARecord",
     [] { return record() + std::string(126 - record_length, 'y') + "\n5\n"; },
     {"-n", "-q", "-tf"},
     1,
     "57026.err",
     0,
     {},
     "Complete. 2 lines"},
    // The character after the first 4094 is no line of its own.
    {"OneCharacterTooMany",
     [] { return record() + std::string(4094 - record_length, 'y') + "A\n"; },
     {"-n", "-q", "-y"},
     1,
     "57026.err",
     1,
     {"Line longer than 4094 characters in Line 00000001"},
     "Complete. 1 lines"},
    {"QuoteErrorOnEveryLine",
     [] {
       std::string data;
       for (int i = 0; i < 5; ++i) data += "\"57026\"x" + record().substr(5) + "\n";
       return data;
     },
     {"-n", "-q", "-y"},
     1,
     "57026.err",
     10,
     {"Illegal character (\") in Data File", "Only -1 fields in Line 00000005"},
     "Complete. 5 lines"},
};

class HostileData : public testing::TestWithParam<DataCase> {};

TEST_P(HostileData, EndsWithItsStatusAndReport) {
  const DataCase &c = GetParam();
  WorkDir dir;
  write_reference_files(dir);
  const std::string data = c.data();
  dir.write("data.csv", data);
  std::vector<std::string> args{"data.csv"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = dir.run("57026", args);
  EXPECT_EQ(r.status, c.status) << r;
  const std::string report = dir.read(c.report);
  EXPECT_EQ(count_of(report, "Illegal character") + count_of(report, "Zero length line") +
                count_of(report, "Only ") + count_of(report, "Line longer than"),
            c.structure_errors)
      << report;
  for (const std::string &part : c.report_has)
    EXPECT_NE(report.find(part), std::string::npos) << part;
  EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r;
  EXPECT_EQ(dir.read("data.csv"), data);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileData, testing::ValuesIn(data_cases),
                         [](const testing::TestParamInfo<DataCase> &i) { return i.param.name; });

// ---------------------------------------------------------------------------
// Broken reference and rule-text files
// ---------------------------------------------------------------------------

struct BrokenFileCase {
  const char *name;
  const char *file;
  std::function<std::string()> content;
  std::vector<std::string> args;  // after the data file name
  int status;
  std::string err_has;
  std::string summary_has;  // in the batch summary 00000005.SUMMARY
};

void PrintTo(const BrokenFileCase &c, std::ostream *os) {
  *os << c.name;
}

std::string shipped_short_texts() {
  WorkDir dir;
  dir.copy_shipped_data("57026");
  return dir.read("57026.bin");
}

const std::vector<std::string> batch{"-f5", "-oout.txt"};

const BrokenFileCase broken_file_cases[] = {
    {"EmptyShortTexts",
     "57026.bin",
     [] { return std::string(); },
     {"-x", "-q"},
     255,
     "57026.bin",
     ""},
    {"EmptyShortTextsInBatchMode", "57026.bin", [] { return std::string(); }, batch, 4, "57026.bin",
     ""},
    {"TruncatedShortTexts",
     "57026.bin",
     [] {
       std::string bin = shipped_short_texts();
       return bin.substr(0, bin.size() / 2);
     },
     {"-x", "-q"},
     255,
     "57026.bin",
     ""},
    {"ShortTextsCountingMoreThanTheFile", "57026.bin",
     [] { return std::string("\xff\xff\xff\xff", 4) + std::string(64, 'A'); }, batch, 4,
     "57026.bin", ""},
    // No line has the four commas before the text: the summary is written
    // all the same, with a text that says so.
    {"LongTextsWithoutCommas", "57026rl.csv",
     [] { return std::string("Rule\n31016\n30941 text\n30942\n30942,1,RECID\n"); }, batch, 0, "",
     "Long Error Message"},
    {"ValidEntriesWithQuoteErrorsAndMissingColumns",
     "57026va.csv",
     [] {
       return std::string(
           "\"RECID\"x,57026,a\nRECID\n\"RECID,57026\nRECID,57026\nRECID,\"57026\"\"\",x\n,,\n");
     },
     {"-q"},
     0,
     "",
     ""},
    {"SubjectCodesWithQuoteErrors",
     "klemcode.csv",
     [] { return std::string("\"K\"1,K100,x\n\"\n,\"K2\"x,y\nK\n"); },
     {"-q"},
     0,
     "",
     ""},
    {"PostcodesWithoutColumns",
     "postcode.csv",
     [] { return std::string("P\n\n,\n\"\"\n"); },
     {"-q"},
     0,
     "",
     ""},
};

class BrokenFile : public testing::TestWithParam<BrokenFileCase> {};

TEST_P(BrokenFile, EndsWithItsStatusAndMessage) {
  const BrokenFileCase &c = GetParam();
  WorkDir dir;
  dir.copy_shipped_data("57026");
  dir.write(c.file, c.content());
  // RECID 06926 and the values x fail: every run has errors.
  dir.write("data.csv", record("06926") + "\n");
  std::vector<std::string> args{"data.csv"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = dir.run("57026", args);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r;
  if (c.status == 0 && args.size() > 1 && args[1] != "-f5") {
    EXPECT_NE(r.out.find("Complete. 1 lines from data.csv"), std::string::npos) << r;
  }
  if (!c.summary_has.empty()) {
    const std::string summary = dir.read("00000005.SUMMARY");
    EXPECT_NE(summary.find(c.summary_has), std::string::npos) << summary;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenFile, testing::ValuesIn(broken_file_cases),
                         [](const testing::TestParamInfo<BrokenFileCase> &i) {
                           return std::string(i.param.name);
                         });

// ---------------------------------------------------------------------------
// Arguments and file names
// ---------------------------------------------------------------------------

struct ArgumentCase {
  const char *name;
  std::vector<std::string> args;
  int status;
  std::string err_has;
};

void PrintTo(const ArgumentCase &c, std::ostream *os) {
  *os << c.name;
}

const std::string name_254(254, 'd');
const std::string dir_255 = std::string(254, 'p') + "/";

const ArgumentCase argument_cases[] = {
    {"DataFileName255", {std::string(255, 'd')}, 255, "Data file name is too long"},
    {"DataFileName254", {name_254}, 255, "Can't open: " + name_254 + "\n"},
    {"ReferenceDirectory256",
     {"data.csv", "-p" + std::string(256, 'p')},
     255,
     "Reference directory is too long"},
    {"ReferenceDirectory255", {"data.csv", "-n", "-q", "-p" + dir_255}, 1, ""},
    {"BatchOutputPath256",
     {"data.csv", "-oout" + std::string(253, 'o')},
     255,
     "Batch output path is too long"},
    // Batch mode is silent: only the internal-error line.
    {"BatchOutputPath256InBatchMode",
     {"data.csv", "-f1", "-o" + std::string(256, 'o')},
     3,
     "00000000 #############    ### ######## 3      ####   #\n"},
};

class HostileArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(HostileArguments, AreRefusedOrHandled) {
  const ArgumentCase &c = GetParam();
  WorkDir dir;
  write_reference_files(dir);
  dir.write("data.csv", record() + "\n");
  RunResult r = dir.run("57026", c.args);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r;
  if (c.status == 255 && c.err_has.find("too long") != std::string::npos) {
    EXPECT_NE(r.err.find("- Internal Error: #3\n"), std::string::npos) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileArguments, testing::ValuesIn(argument_cases),
                         [](const testing::TestParamInfo<ArgumentCase> &i) {
                           return std::string(i.param.name);
                         });

// A data file named like one of the run's own output files would be emptied
// or deleted while it is read: the run refuses it and leaves it as it was.
struct OwnFileCase {
  const char *name;
  const char *data_file;
  std::vector<std::string> args;  // after the data file name
  int status;
};

void PrintTo(const OwnFileCase &c, std::ostream *os) {
  *os << c.name;
}

const OwnFileCase own_file_cases[] = {
    {"ErrorReport", "57026.err", {}, 255},
    {"InformationFile", "57026.INF", {}, 255},
    {"BatchInformationFile", "00000009.INF", {"-f9", "-oout.txt"}, 4},
    {"BatchOutput", "out.txt", {"-f9", "-oout.txt"}, 4},
    {"BatchSummary", "00000009.SUMMARY", {"-f9", "-oout.txt"}, 4},
};

class DataFileIsAnOutputFile : public testing::TestWithParam<OwnFileCase> {};

TEST_P(DataFileIsAnOutputFile, IsRefusedAndKept) {
  const OwnFileCase &c = GetParam();
  WorkDir dir;
  write_reference_files(dir);
  const std::string data = record() + "\n";
  dir.write(c.data_file, data);
  std::vector<std::string> args{c.data_file};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = dir.run("57026", args);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_NE(r.err.find(std::string("Can't open: ") + c.data_file + ": it is the data file\n"),
            std::string::npos)
      << r;
  EXPECT_EQ(dir.read(c.data_file), data);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFileIsAnOutputFile, testing::ValuesIn(own_file_cases),
                         [](const testing::TestParamInfo<OwnFileCase> &i) {
                           return std::string(i.param.name);
                         });

// An INSTID that is a path names no control file: nothing is written outside
// the current directory. The run's directory lies inside another fresh one,
// whose listing must stay as it was.
class PathInstitution : public testing::TestWithParam<const char *> {};

TEST_P(PathInstitution, WritesNothingOutsideTheCurrentDirectory) {
  const std::string instid = GetParam();
  WorkDir outer;
  const char *tmp = getenv("TMPDIR");
  const std::string saved = tmp ? tmp : "";
  setenv("TMPDIR", outer.path().c_str(), 1);
  WorkDir dir;
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
  write_reference_files(dir);
  dir.write("data.csv", "57026," + instid + record().substr(10) + "\n");
  const std::string absolute = instid + "_026.ctl";
  struct stat st;
  const bool existed = instid[0] == '/' && stat(absolute.c_str(), &st) == 0;
  RunResult r = dir.run("57026", {"data.csv", "-n", "-q", "-c"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_NE(r.out.find("Control file not updated"), std::string::npos) << r;
  const std::string inner = dir.path().substr(outer.path().size() + 1);
  EXPECT_EQ(directory_entries(outer.path()), std::vector<std::string>{inner});
  if (instid[0] == '/' && !existed) {
    EXPECT_NE(stat(absolute.c_str(), &st), 0) << absolute;
  }
}

INSTANTIATE_TEST_SUITE_P(Instids, PathInstitution, testing::Values("../x", "/q9z", "..//", "./.."),
                         [](const testing::TestParamInfo<const char *> &i) {
                           return "Case" + std::to_string(i.index);
                         });

// ---------------------------------------------------------------------------
// Files the run may not write
// ---------------------------------------------------------------------------

// Runs the program as an ordinary user: as root (who may write any file)
// the run happens in a child that first becomes the user nobody and runs a
// copy of the program that it can reach. False when that is not possible
// (also when that user may not run the copy). A Windows program under wine
// runs as it is: the file a mode without write permission gives is
// read-only to it whoever runs it.
bool run_as_ordinary_user(const WorkDir &dir, const std::vector<std::string> &args,
                          RunResult *result) {
  if (geteuid() != 0 || windows_programs()) {
    *result = dir.run("57026", args);
    return true;
  }
  const ProgramCopy program;
  if (!program.ok() || chmod(dir.path().c_str(), 0777) != 0) return false;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    if (access(program.path().c_str(), X_OK) != 0) _exit(77);
    RunResult r = program.run(dir, args);
    dir.write(".run.out", r.out);
    dir.write(".run.err", r.err);
    _exit(r.status < 0 ? 70 : r.status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return false;
  result->status = WEXITSTATUS(status);
  result->out = dir.read(".run.out");
  result->err = dir.read(".run.err");
  result->dir = dir.path();
  dir.remove(".run.out"), dir.remove(".run.err");
  return true;
}

mode_t mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct ProtectedCase {
  const char *name;
  const char *file;
  mode_t mode;
  // The control file is the user's: a run that cannot update it leaves it as
  // it is and says so. The information file is rebuilt.
  bool kept;
};

void PrintTo(const ProtectedCase &c, std::ostream *os) {
  *os << c.name;
}

class ProtectedFile : public testing::TestWithParam<ProtectedCase> {};

TEST_P(ProtectedFile, IsKeptAndReportedOrRebuilt) {
  const ProtectedCase &c = GetParam();
  WorkDir dir;
  write_reference_files(dir);
  dir.write("data.csv", record() + "\n");
  const std::string old = "; written by hand\n[Contact]\nName=A. Person\n";
  dir.write(c.file, old);
  ASSERT_EQ(chmod(dir.file(c.file).c_str(), c.mode), 0);
  RunResult r;
  if (!run_as_ordinary_user(dir, {"data.csv", "-n", "-q", "-c"}, &r))
    GTEST_SKIP() << "the tests run as root and cannot run the program as the user nobody";
  if (c.kept) {
    EXPECT_EQ(r.status, 255) << r;
    const std::string stop =
        std::string("Can't write: ") + c.file + "\n57026- Internal Error: #5\n";
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), stop.size())), stop) << r;
    EXPECT_EQ(r.out.find("Complete."), std::string::npos) << r;
    EXPECT_EQ(mode_of(dir.file(c.file)), c.mode);
    chmod(dir.file(c.file).c_str(), 0600);
    EXPECT_EQ(dir.read(c.file), old);
  } else {
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_NE(r.out.find("Complete. 1 lines"), std::string::npos) << r;
    // The information file holds this run's records and nothing stale.
    const std::string info = dir.read(c.file);
    EXPECT_NE(info.find("NumberOfRecords=1\n"), std::string::npos) << info;
    EXPECT_EQ(info.find("A. Person"), std::string::npos) << info;
  }
  EXPECT_EQ(dir.read("57026.err").find("\n\nRecord"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedFile,
    testing::Values(ProtectedCase{"ReadOnlyControlFile", "0001_026.ctl", 0444, true},
                    ProtectedCase{"UnreadableControlFile", "0001_026.ctl", 0000, true},
                    ProtectedCase{"ReadOnlyInformationFile", "57026.INF", 0444, false},
                    ProtectedCase{"UnreadableInformationFile", "57026.INF", 0000, false}),
    [](const testing::TestParamInfo<ProtectedCase> &i) { return std::string(i.param.name); });

}  // namespace
