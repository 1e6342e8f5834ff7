// Files that cannot be written whole: a full disk (a link to /dev/full) or a
// file-size limit (with SIGXFSZ ignored, so that a write past the limit
// fails as on a full disk). A run that could not write a file says so and
// stops with internal error 5; it never shows its completion statistics
// nor ends as though it had finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sample(const std::string &name) {
  return read_whole(source_data_dir() + "/" + name);
}

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The full disk of these tests: a device on which every write fails.
bool have_full_device() {
  struct stat st;
  return stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
}

// Links a name in the folder to the full device. qemu-user, given a folder
// of the guest's libraries (-L), takes an absolute name that starts at "/"
// from that folder first, so a program under it that follows a link from
// the root finds no /dev there; through a relative target the link reaches
// the same device without passing the root by name.
bool link_to_full_device(const WorkDir &dir, const std::string &name) {
  std::string target = "/dev/full";
  if (under_launcher() && !windows_programs()) {
    char *folder = realpath(dir.path().c_str(), nullptr);
    if (!folder) return false;
    target = "dev/full";
    for (const char *c = folder; *c; ++c)
      if (*c == '/') target = "../" + target;
    free(folder);
  }
  return symlink(target.c_str(), dir.file(name).c_str()) == 0;
}

// A file-size limit set for wine does not reach the Windows program's
// writes as a full disk would (under wine a run under a limit of 0 bytes
// writes its files whole), so such cases pass over the Windows programs; the
// cases that write to /dev/full run under every launcher.
bool file_size_limits_apply() {
  return !windows_programs();
}
const char *const kNoFileSizeLimits = "a file-size limit does not reach a launched program";

void limit_file_size(WorkDir &dir, rlim_t bytes) {
  dir.set_child_setup([bytes] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
}

// A contract run in a folder with the shipped reference files and the data.
void prepare(WorkDir &dir, const std::string &data_name, const std::string &data) {
  dir.copy_shipped_data("57026");
  dir.write(data_name, data);
}

const char *const kNormalStop = "Can't write: %s\n57026- Internal Error: #5\n";
const std::string kBatchStop = " 5      ####   #\n";
const std::vector<std::string> kBatch = {"-f1", "-obatch.out"};

// Line 2 of the clean sample with a control byte in it: a structure error.
std::string with_structure_error() {
  std::string data = sample("sample-contract.csv");
  data.insert(data.find('\n') + 3, "\x01");
  return data;
}

// A control file of the sample's institution, and a batch command line,
// that are larger than the other files a clean run writes.
const std::string kLargeControlFile =
    "[Contact]\nName=" + std::string(400, 'n') + "\n\n[Control]\nTransaction=Amend\n\n";
const std::string kLongArgument = "-s" + std::string(900, 's');
const std::vector<std::string> kLongBatch = {"-f1", "-obatch.out", kLongArgument, kLongArgument,
                                             kLongArgument};

struct WriteFailureCase {
  const char *name;
  std::string data;               // the data file sample.csv
  std::vector<std::string> args;  // after the data file name
  std::vector<std::string> full;  // names linked to /dev/full
  std::string control_file;       // 0053_026.ctl before the run, if any
  rlim_t file_size_limit;         // 0: none
  int status;
  const char *failed;  // the file named in the message (normal runs)
};

class WriteFailure : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, StopsWithInternalError5AndNoStatistics) {
  const WriteFailureCase &c = GetParam();
  if (!c.full.empty() && !have_full_device()) GTEST_SKIP() << "no /dev/full";
  WorkDir dir;
  prepare(dir, "sample.csv", c.data);
  if (!c.control_file.empty()) dir.write("0053_026.ctl", c.control_file);
  for (const std::string &name : c.full) ASSERT_TRUE(link_to_full_device(dir, name));
  if (c.file_size_limit != 0) {
    if (!file_size_limits_apply()) GTEST_SKIP() << kNoFileSizeLimits;
    limit_file_size(dir, c.file_size_limit);
  }
  std::vector<std::string> args{"sample.csv"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = dir.run("57026", args);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_EQ(r.out.find("Complete."), std::string::npos) << r;
  if (c.status == 5) {
    EXPECT_TRUE(ends_with(r.err, kBatchStop)) << r;
    return;
  }
  char message[128];
  snprintf(message, sizeof message, kNormalStop, c.failed);
  EXPECT_TRUE(ends_with(r.err, message)) << r;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteFailure,
    testing::Values(
        WriteFailureCase{"Report",
                         sample("sample-contract-mistakes.csv"),
                         {"-x"},
                         {"57026.err"},
                         "",
                         0,
                         255,
                         "57026.err"},
        WriteFailureCase{"ReportAtStructureStop",
                         with_structure_error(),
                         {},
                         {"57026.err"},
                         "",
                         0,
                         255,
                         "57026.err"},
        WriteFailureCase{"InformationFile",
                         sample("sample-contract.csv"),
                         {"-q"},
                         {},
                         "",
                         200,
                         255,
                         "57026.INF"},
        WriteFailureCase{"ControlFile",
                         sample("sample-contract.csv"),
                         {"-q", "-c"},
                         {},
                         kLargeControlFile,
                         400,
                         255,
                         "0053_026.ctl"},
        WriteFailureCase{"BatchErrorsFile",
                         sample("sample-contract-mistakes.csv"),
                         kBatch,
                         {"00000001.ERRORS"},
                         "",
                         0,
                         5,
                         ""},
        WriteFailureCase{"BatchWarningsFile",
                         sample("sample-contract.csv"),
                         kBatch,
                         {"00000001.WARNINGS"},
                         "",
                         0,
                         5,
                         ""},
        WriteFailureCase{"BatchSummary",
                         sample("sample-contract.csv"),
                         kBatch,
                         {"00000001.SUMMARY"},
                         "",
                         0,
                         5,
                         ""},
        WriteFailureCase{
            "BatchOutput", sample("sample-contract.csv"), kBatch, {"batch.out"}, "", 0, 5, ""},
        WriteFailureCase{"BatchInformationFile",
                         sample("sample-contract.csv"),
                         kLongBatch,
                         {},
                         "",
                         2000,
                         5,
                         ""}),
    [](const testing::TestParamInfo<WriteFailureCase> &info) {
      return std::string(info.param.name);
    });

// What the stop leaves: the report file whose write failed aside, the
// information file is one that a run wrote whole, and a batch caller finds
// the stop in it.
TEST(WriteFailure, BatchStopIsRecordedInTheInformationFile) {
  if (!have_full_device()) GTEST_SKIP() << "no /dev/full";
  WorkDir dir;
  prepare(dir, "sample.csv", sample("sample-contract-mistakes.csv"));
  ASSERT_TRUE(link_to_full_device(dir, "00000001.ERRORS"));
  std::vector<std::string> args{"sample.csv"};
  args.insert(args.end(), kBatch.begin(), kBatch.end());
  RunResult r = dir.run("57026", args);
  ASSERT_EQ(r.status, 5) << r;
  const std::string info = dir.read("00000001.INF");
  EXPECT_NE(info.find("[Flags]\nInternalError=IERR_FOUTPUT\n"), std::string::npos) << info;
  EXPECT_EQ(info.find("ExitCode"), std::string::npos) << info;
  EXPECT_EQ(info.find("NumberOfRecords"), std::string::npos) << info;
}

TEST(WriteFailure, InformationFileKeepsItsLastWholeText) {
  WorkDir dir;
  prepare(dir, "sample.csv", sample("sample-contract.csv"));
  if (!file_size_limits_apply()) GTEST_SKIP() << kNoFileSizeLimits;
  limit_file_size(dir, 200);
  RunResult r = dir.run("57026", {"sample.csv", "-q"});
  ASSERT_EQ(r.status, 255) << r;
  EXPECT_EQ(dir.read("57026.INF"),
            "[Main]\nDateWritten=2007-08-31 10:04:56\nVersion=2.27\nRulesVersion=1.2\n\n");
}

std::map<std::string, std::string> written_files(const WorkDir &dir,
                                                 const std::vector<std::string> &names) {
  std::map<std::string, std::string> files;
  for (const std::string &name : names)
    if (dir.exists(name)) files[name] = without_timing(dir.read(name));
  return files;
}

struct SweepCase {
  const char *name;
  std::vector<std::string> args;
  std::vector<std::string> written;
  int stop_status;
};

class FileSizeSweep : public testing::TestWithParam<SweepCase> {};

// Under every limit from 0 bytes to past the largest file, a run either
// writes every file exactly as it does without a limit and ends as it does,
// or stops with internal error 5 and shows no statistics.
TEST_P(FileSizeSweep, EveryRunIsWholeOrStops) {
  if (!file_size_limits_apply()) GTEST_SKIP() << kNoFileSizeLimits;
  const SweepCase &c = GetParam();
  std::vector<std::string> args{"sample.csv"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  WorkDir reference_dir;
  prepare(reference_dir, "sample.csv", sample("sample-contract-mistakes.csv"));
  RunResult reference = reference_dir.run("57026", args);
  const auto expected = written_files(reference_dir, c.written);
  ASSERT_EQ(expected.size(), c.written.size()) << reference;
  // Sizes on the disk: with the platform's CR LF a file is larger than its text.
  size_t largest = 0;
  for (const std::string &name : c.written)
    largest = std::max(largest, reference_dir.read_bytes(name).size());
  int stopped = 0, whole = 0;
  for (rlim_t limit = 0; limit <= largest + 64; limit += 37) {
    WorkDir dir;
    prepare(dir, "sample.csv", sample("sample-contract-mistakes.csv"));
    limit_file_size(dir, limit);
    RunResult r = dir.run("57026", args);
    if (r.status == reference.status) {
      ++whole;
      EXPECT_EQ(written_files(dir, c.written), expected) << "limit " << limit << r;
    } else {
      ++stopped;
      EXPECT_EQ(r.status, c.stop_status) << "limit " << limit << r;
      EXPECT_EQ(r.out.find("Complete."), std::string::npos) << "limit " << limit << r;
    }
  }
  EXPECT_GT(stopped, 0);
  EXPECT_GT(whole, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FileSizeSweep,
    testing::Values(
        SweepCase{"Explained", {"-x", "-q"}, {"57026.err", "57026.INF"}, 255},
        SweepCase{"ControlFile", {"-c", "-q"}, {"57026.err", "57026.INF", "0144_026.ctl"}, 255},
        SweepCase{"FullText", {"-uc", "-q"}, {"57026.err", "57026.INF"}, 255},
        SweepCase{"Batch",
                  kBatch,
                  {"00000001.INF", "00000001.ERRORS", "00000001.WARNINGS", "00000001.SUMMARY",
                   "batch.out"},
                  5}),
    [](const testing::TestParamInfo<SweepCase> &info) { return std::string(info.param.name); });

}  // namespace
