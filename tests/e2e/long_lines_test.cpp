// Over-long lines end to end: a line is everything up to its line feed; one
// of more than 4094 characters is a data structure error, and under -y its
// first 4094 characters are the line, the rest is passed over and the
// lines after it keep their numbers and the file its checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e.h"
#include "expected.h"

namespace {

const std::string too_long = "Line longer than 4094 characters in Line ";

// A contract line of 32 fields, the last one filled up with y to the given
// length (at least the 32 fields' own); with -n no field is validated.
std::string record(size_t length = 0) {
  std::string line = "57026,0001";
  for (int i = 0; i < 30; ++i) line += ",x";
  if (line.size() < length) line += std::string(length - line.size(), 'y');
  return line;
}

// Records with line feeds, so many bytes in all: lines of 4,001 bytes and a
// last one of 1,000 to 5,001.
std::string records_of(size_t bytes) {
  std::string data;
  while (bytes > 0) {
    const size_t line = bytes > 4001 + 1000 ? 4001 : bytes;  // the last one at least 1000
    data += record(line - 1) + "\n";
    bytes -= line;
  }
  return data;
}

// The information file's checksum of a file: every byte that is not white
// space, folded into one signed byte, shown as an unsigned 32-bit number.
std::string checksum_of(const std::string &data) {
  uint8_t folded = 0;
  for (char c : data)
    if (c != ' ' && (c < '\t' || c > '\r')) folded ^= (uint8_t)c;
  return std::to_string((uint32_t)(int32_t)(int8_t)folded);
}

struct StructureError {
  unsigned line;
  std::string message;
};

struct LongLineCase {
  const char *name;
  std::function<std::string()> data;
  std::vector<std::string> args;  // after the data file name and -q -n
  int status;
  std::vector<StructureError> errors;
  int lines;  // in the completion; -1 when the first structure error stops the run
};

void PrintTo(const LongLineCase &c, std::ostream *os) {
  *os << c.name;
}

std::string line_number(unsigned line) {
  char text[16];
  snprintf(text, sizeof text, "%08u", line);
  return text;
}

const std::string nul(1, '\0');

const LongLineCase long_line_cases[] = {
    {"Text4094Lf", [] { return record(4094) + "\n"; }, {}, 1, {}, 1},
    {"Text4094CrLf", [] { return record(4094) + "\r\n"; }, {}, 1, {}, 1},
    // The carriage return of the 4094-character line's CR LF is the last
    // byte of the first 64 KB read, its line feed the first of the next.
    {"Text4094CrLfAcrossReadBlocks",
     [] { return records_of(65535 - 4094) + record(4094) + "\r\n" + record() + "\n"; },
     {},
     1,
     {},
     18},
    {"Text4095Lf", [] { return record(4095) + "\n"; }, {}, 0, {{1, too_long + "00000001"}}, -1},
    {"Text4095CrLf",
     [] { return record(4095) + "\r\n"; },
     {"-y"},
     1,
     {{1, too_long + "00000001"}},
     1},
    // The first 4094 characters are split as the line: three fields.
    {"Text5000Lf",
     [] { return "57026,0001,x" + std::string(5000 - 12, 'y') + "\n"; },
     {"-y"},
     1,
     {{1, too_long + "00000001"}, {1, "Only 3 fields in Line 00000001\n"}},
     1},
    {"Text5000CrLf", [] { return record(5000) + "\r\n"; }, {}, 0, {{1, too_long + "00000001"}}, -1},
    {"Text200000Lf", [] { return record(200000) + "\n"; }, {}, 0, {{1, too_long + "00000001"}}, -1},
    {"Text200000CrLf",
     [] { return record(200000) + "\r\n"; },
     {"-y"},
     1,
     {{1, too_long + "00000001"}},
     1},
    {"InTheMiddleOfTheFile",
     [] {
       const std::string short_record = record().substr(0, record().size() - 2);  // 31 fields
       return record() + "\n" + record(5000) + "\r\n" + short_record + "\n" + record() + "\n";
     },
     {"-y"},
     1,
     {{2, too_long + "00000002"}, {3, "Only 31 fields in Line 00000003\n"}},
     4},
    {"LastLineWithoutLineEnd",
     [] { return record() + "\n" + record(5000); },
     {"-y"},
     1,
     {{2, too_long + "00000002"}},
     2},
    // Bytes after the first 4094 are not checked, only folded into the
    // checksum: of the NUL bytes only the first is reported.
    {"IllegalBytesAfterTheFirst4094",
     [] { return record(100) + nul + record(4500) + nul + "\x80\x01z\n"; },
     {"-y"},
     1,
     {{1, too_long + "00000001"},
      {1,
       "\nIllegal character (\\0) in Data File, Line 1 at position 101.\n"
       "Processing terminated due to illegal character.\n"}},
     1},
};

class LongLine : public testing::TestWithParam<LongLineCase> {};

TEST_P(LongLine, ReportsTheLineOnceAndKeepsTheLineCount) {
  const LongLineCase &c = GetParam();
  WorkDir dir;
  dir.write_small_reference_files("57026");
  const std::string data = c.data();
  dir.write("data.csv", data);
  std::vector<std::string> args{"data.csv", "-q", "-n"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = dir.run("57026", args);

  std::string report = plain_report_header, err = contract_banner,
              out = "Processing data file data.csv.\n" + contract_small_loading;
  for (const StructureError &e : c.errors) {
    report += "\ndata.csv         Line " + line_number(e.line) + ": Data Structure Error " +
              e.message + "\n";
    err += "\ndata.csv         Line " + line_number(e.line) +
           ": Data Structure Error, please see error file. \n";
    if (c.lines < 0) break;
  }
  if (c.lines >= 0) {
    const std::string n = std::to_string(c.lines);
    out += "\n\nComplete. " + n + " lines from data.csv were processed \n0 seconds elapsed. " + n +
           " records/second.\n0 Errors in 57026.err\n0 Warnings in 57026.err\n";
  }
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_EQ(without_timing(r.out), out) << r;
  EXPECT_EQ(r.err, err) << r;
  EXPECT_EQ(dir.read("57026.err"), report);
  const std::string info = dir.read("57026.INF");
  if (c.lines >= 0) {
    EXPECT_NE(info.find("\nChecksum=" + checksum_of(data) + "\n"), std::string::npos) << info;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongLine, testing::ValuesIn(long_line_cases),
                         [](const testing::TestParamInfo<LongLineCase> &i) {
                           return i.param.name;
                         });

// The failures that a plain error report lists for lines other than the one given.
std::set<Failure> failures_off_line(const std::string &report, unsigned skipped) {
  std::set<Failure> failures = reported_failures(report);
  for (auto f = failures.begin(); f != failures.end();)
    f = std::get<0>(*f) == skipped ? failures.erase(f) : std::next(f);
  return failures;
}

// The sample of contract mistakes with a 5,000-character CONTID on line 2:
// every other line is reported under its own number, as without it.
TEST(LongLineInASample, LeavesTheOtherLinesAsTheyWere) {
  const std::string sample = shipped_file("sample-contract-mistakes.csv");
  std::string changed = sample;
  const size_t at = changed.find(",C0000002,");
  ASSERT_NE(at, std::string::npos);
  // An even number of the same digit leaves the file's checksum as it was.
  changed.insert(at + 9, std::string(5000 - 8, '0'));

  WorkDir before, after;
  before.copy_shipped_data("57026");
  after.copy_shipped_data("57026");
  before.write("data.csv", sample);
  after.write("data.csv", changed);
  const RunResult b = before.run("57026", {"data.csv", "-q", "-y"});
  const RunResult a = after.run("57026", {"data.csv", "-q", "-y"});
  EXPECT_EQ(a.status, b.status) << a;
  EXPECT_NE(without_timing(a.out).find("\nComplete. 12 lines from data.csv were processed \n"),
            std::string::npos)
      << a;
  const std::string report = after.read("57026.err");
  EXPECT_EQ(failures_off_line(report, 2), failures_off_line(before.read("57026.err"), 2)) << report;
  EXPECT_NE(report.find("\ndata.csv         Line 00000002: Data Structure Error " + too_long +
                        "00000002\n"),
            std::string::npos)
      << report;
  const std::string info_before = before.read("57026.INF");
  const size_t checksum = info_before.find("\nChecksum=");
  ASSERT_NE(checksum, std::string::npos) << info_before;
  const std::string checksum_line =
      info_before.substr(checksum, info_before.find('\n', checksum + 1) - checksum + 1);
  EXPECT_NE(after.read("57026.INF").find(checksum_line), std::string::npos) << checksum_line;
}

// In batch mode the line stops the run as every structure error does there.
TEST(LongLineInBatchMode, StopsTheRunWithItsMessage) {
  WorkDir dir;
  dir.copy_shipped_data("57026");
  dir.write("data.csv", record(5000) + "\n");
  RunResult r = dir.run("57026", {"data.csv", "-f3", "-oout.txt"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "") << r;
  EXPECT_EQ(r.err, "00000001 #############    ### ######## 0     ####   #\n") << r;
  EXPECT_EQ(dir.read("00000003.ERRORS"),
            "\n\nRecord   ID               Contract ID          Fld Abbrev   Rule   Sev. Error "
            "Text                       Data\n\n" +
                too_long + "00000001\n");
  EXPECT_EQ(dir.read("00000003.SUMMARY"), "\n" + too_long + "00000001\n");
  const std::string info = dir.read("00000003.INF");
  EXPECT_NE(info.find("\nExitCode=0\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nDataStructureError=" + too_long + "00000001\n"), std::string::npos)
      << info;
}

}  // namespace
