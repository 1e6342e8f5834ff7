// Run records that must hold this run's result and nothing else: a data file
// named like its own control file is refused before that file is written,
// and a batch run stopped before it began leaves an information file with
// only that stop in it, whatever an earlier run of the same number left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace {

struct RecordCase {
  const char *name;
  const char *data_file;             // the sample's name in the folder
  std::vector<std::string> earlier;  // the arguments of an earlier run, if any
  std::vector<std::string> args;
  int status;
  std::string err_has;
  const char *record;     // a run record looked at afterwards, if any
  std::string record_is;  // its text
};

void PrintTo(const RecordCase &c, std::ostream *os) {
  *os << c.name;
}

const RecordCase record_cases[] = {
    {"DataFileNamedAsItsControlFile",
     "0053_026.ctl",
     {},
     {"0053_026.ctl", "-q", "-c"},
     255,
     "Can't open: 0053_026.ctl: it is the data file\n57026- Internal Error: #5\n",
     nullptr,
     ""},
    {"EarlyBatchStopAfterAnEarlierRun",
     "sample.csv",
     {"sample.csv", "-f7", "-obatch.out"},
     {"missing.csv", "-f7", "-obatch.out"},
     4,
     "00000000 #############    ### ######## 4      ####   #\n",
     "00000007.INF",
     "[Flags]\nInternalError=IERR_FINPUT\n\n"},
};

class RunRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(RunRecord, HoldsOnlyThisRunsResult) {
  const RecordCase &c = GetParam();
  WorkDir dir;
  dir.copy_shipped_data("57026");
  const std::string sample = shipped_file("sample-contract.csv");
  dir.write(c.data_file, sample);
  if (!c.earlier.empty()) {
    const RunResult earlier = dir.run("57026", c.earlier);
    ASSERT_EQ(earlier.status, 1) << earlier;
  }
  const RunResult r = dir.run("57026", c.args);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r;
  EXPECT_EQ(r.out.find("Complete."), std::string::npos) << r;
  EXPECT_EQ(dir.read_bytes(c.data_file), sample);
  if (c.record) {
    EXPECT_EQ(dir.read(c.record), c.record_is);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunRecord, testing::ValuesIn(record_cases),
                         [](const testing::TestParamInfo<RecordCase> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
