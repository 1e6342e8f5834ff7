// The shipped sample files and the record generator against the real
// programs: clean data passes, each mistake is reported by the rule meant
// and nothing else is, with the country switch that a real run is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e.h"
#include "expected.h"

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program on a data file copied from the shipped data.
RunResult run_sample(const WorkDir &dir, const std::string &code, const std::string &sample,
                     std::vector<std::string> args) {
  dir.copy_shipped_data(code);
  dir.write(sample, read_file(source_data_dir() + "/" + sample));
  args.insert(args.begin(), sample);
  return dir.run(code, args);
}

struct CleanSample {
  const char *name;
  const char *code;
  const char *file;
  std::vector<std::string> args;
};

class CleanSampleTest : public testing::TestWithParam<CleanSample> {};

// The clean samples are English, Scottish or Northern Irish data: a Welsh
// institution's records fill fields that the other three leave as X.
TEST_P(CleanSampleTest, PassesWithoutErrorLinesForEachCountryButWales) {
  const CleanSample &sample = GetParam();
  for (const char *country : {"-g1", "-g2", "-g4"}) {
    WorkDir dir;
    std::vector<std::string> args = sample.args;
    args.push_back(country);
    RunResult r = run_sample(dir, sample.code, sample.file, args);
    EXPECT_EQ(r.status, 1) << country << "\n" << r;
    EXPECT_TRUE(reported_failures(dir.read(std::string(sample.code) + ".err")).empty())
        << country << "\n"
        << dir.read(std::string(sample.code) + ".err");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, CleanSampleTest,
    testing::Values(CleanSample{"Contract", "57026", "sample-contract.csv", {"-x"}},
                    CleanSample{
                        "ContractFixedLength", "57026", "sample-contract-fixed.txt", {"-tf", "-x"}},
                    CleanSample{"Person", "57025", "sample-person.csv", {"-x"}}),
    [](const testing::TestParamInfo<CleanSample> &info) { return std::string(info.param.name); });

TEST(MistakesSample, ContractReportsEachMistake) {
  WorkDir dir;
  RunResult r = run_sample(dir, "57026", "sample-contract-mistakes.csv", {"-g1"});
  EXPECT_EQ(r.status, 0) << r;
  const std::set<Failure> expected = {
      {1, 4, 30949},    // wrong check character of STAFFID
      {3, 22, 30985},   // STARTCON written as DD/MM/YYYY
      {4, 26, 31017},   // proportions add up to 90.0
      {5, 17, 30975},   // salary of six digits
      {6, 16, 31015},   // salary point and salary both given
      {6, 17, 31021},   //
      {8, 3, 30940},    // campus 0
      {9, 23, 31011},   // contract ends before it starts
      {10, 24, 30989},  // activity with a leading blank
      {11, 1, 30943},   // atypical contract returned as 57026
      {12, 23, 30988},  // end date after the reporting period
  };
  EXPECT_EQ(reported_failures(dir.read("57026.err")), expected) << dir.read("57026.err");
}

TEST(MistakesSample, PersonReportsEachMistake) {
  WorkDir dir;
  RunResult r = run_sample(dir, "57025", "sample-person-mistakes.csv", {"-g1"});
  EXPECT_EQ(r.status, 0) << r;
  const std::set<Failure> expected = {
      {1, 3, 30893},    // wrong check character of STAFFID
      {2, 6, 30899},    // NATION 5826
      {4, 19, 30927},   // leaver without a leaving date
      {5, 5, 30898},    // GENDER F
      {6, 23, 30933},   // a salary in TOTSAL
      {8, 15, 30918},   // subjects given with HQHELD 99
      {8, 16, 30921},   //
      {9, 22, 30931},   // unit of assessment with letter F
      {10, 12, 30934},  // previous institution given, PREVEMP 02
      {10, 13, 30935},  //
      {11, 4, 30896},   // born after 31 July 1991
      {12, 11, 30911},  // DATEFHEI written as DD/MM/YYYY
  };
  EXPECT_EQ(reported_failures(dir.read("57025.err")), expected) << dir.read("57025.err");
}

// Generated files: the generator's valid records pass every rule, and each
// fault it logs is what the program reports.
struct Generated {
  const char *code;
  const char *format;  // csv, fixed, or quoted csv
  const char *country;
  const char *country_switch;
};

class GeneratedRecords : public testing::TestWithParam<Generated> {
 protected:
  // Generates 400 records into data.txt and runs the program on them.
  RunResult generate_and_run(const WorkDir &dir, const std::string &faults) {
    const Generated &g = GetParam();
    std::vector<std::string> argv = {
        "generate_records", "--program", g.code, "--records",         "400", "--seed", "20",
        "--country",        g.country,   "-o",   dir.file("data.txt")};
    const std::string format = g.format;
    if (format == "quoted") argv.push_back("--quoted");
    argv.push_back("--format");
    argv.push_back(format == "fixed" ? "fixed" : "csv");
    if (!faults.empty()) {
      argv.insert(argv.end(), {"--faults", faults, "--log", dir.file("log.txt")});
    }
    RunResult made = dir.run_command(GENERATE_RECORDS, argv);
    EXPECT_EQ(made.status, 0) << made;
    dir.copy_shipped_data(g.code);
    std::vector<std::string> args = {"data.txt", "-e0", "-q"};
    if (format == "fixed") args.push_back("-tf");
    if (*g.country_switch) args.push_back(g.country_switch);
    return dir.run(g.code, args);
  }
};

TEST_P(GeneratedRecords, ValidRecordsPass) {
  WorkDir dir;
  RunResult r = generate_and_run(dir, "");
  const std::string report = dir.read(std::string(GetParam().code) + ".err");
  EXPECT_EQ(r.status, 1) << r << report;
  EXPECT_TRUE(reported_failures(report).empty()) << report;
}

TEST_P(GeneratedRecords, EachLoggedFaultIsReported) {
  WorkDir dir;
  RunResult r = generate_and_run(dir, "25%");
  EXPECT_EQ(r.status, 0) << r;
  std::set<std::pair<unsigned, unsigned>> logged, found;
  std::istringstream log(dir.read("log.txt"));
  std::string line;
  while (std::getline(log, line)) {
    unsigned number = 0, rule = 0;
    char kind[32], field[16];
    ASSERT_EQ(sscanf(line.c_str(), "%u,%31[^,],%15[^,],%u", &number, kind, field, &rule), 4)
        << line;
    logged.insert({number, rule});
  }
  EXPECT_GT(logged.size(), 50u);
  for (const Failure &f : reported_failures(dir.read(std::string(GetParam().code) + ".err")))
    found.insert({std::get<0>(f), std::get<2>(f)});
  EXPECT_EQ(found, logged);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, GeneratedRecords,
                         testing::Values(Generated{"57026", "csv", "none", ""},
                                         Generated{"57026", "fixed", "wales", "-g3"},
                                         Generated{"57026", "quoted", "england", "-g1"},
                                         Generated{"57025", "csv", "none", ""},
                                         Generated{"57025", "fixed", "scotland", "-g2"},
                                         Generated{"57025", "quoted", "wales", "-g3"},
                                         Generated{"57025", "csv", "ni", "-g4"}),
                         [](const testing::TestParamInfo<Generated> &info) {
                           return std::string("Record") + info.param.code + "_" +
                                  info.param.format + "_" + info.param.country;
                         });

}  // namespace
