// What the operating system decides for the real programs: the line ends of
// the files a run writes and the characters a file name may hold.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"

namespace {

const std::string kPerson =
    "57025,0077,4210776992476,19531101,2,0246,80,S,X,8,19721001,09,XXXX,02,Q100,XXXX,13,3,"
    "99991231,XX,2,62Z,9999999";
// STAFFID 0910022423756 fails its check character (rule 30893).
const std::string kBadStaffId =
    "57025,0002,0910022423756,19840915,1,0566,33,E,X,8,20040219,05,XXXX,XX,XXXX,XXXX,07,9,"
    "99991231,XX,2,54D,9999999";

// Every line of the text ends as the platform ends lines: CR LF for the
// Windows programs, LF alone otherwise.
void expect_platform_line_ends(const WorkDir &dir, const std::string &name) {
  const std::string text = dir.read_bytes(name);
  ASSERT_FALSE(text.empty()) << name;
  size_t lf = 0, crlf = 0, cr = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    lf += text[i] == '\n';
    cr += text[i] == '\r';
    crlf += text[i] == '\n' && i > 0 && text[i - 1] == '\r';
  }
  EXPECT_GT(lf, 0u) << name;
  EXPECT_EQ(cr, windows_programs() ? lf : 0u) << name << ":\n" << text;
  EXPECT_EQ(crlf, cr) << name << ":\n" << text;
}

TEST(PlatformLineEnds, EveryFileARunWrites) {
  WorkDir dir;
  dir.copy_shipped_data("57025");
  // Data with either line end.
  dir.write("data.csv", kPerson + "\r\n" + kBadStaffId + "\n");
  RunResult r = dir.run("57025", {"data.csv", "-c", "-q", "-x"});
  EXPECT_EQ(r.status, 0) << r;
  for (const char *name : {"57025.err", "57025.INF", "0077_025.ctl"})
    expect_platform_line_ends(dir, name);
  r = dir.run("57025", {"data.csv", "-f42", "-oout.txt"});
  EXPECT_EQ(r.status, 0) << r;
  for (const char *name :
       {"00000042.INF", "00000042.ERRORS", "00000042.WARNINGS", "00000042.SUMMARY", "out.txt"})
    expect_platform_line_ends(dir, name);
}

TEST(FileNames, LettersOutsideAscii) {
  WorkDir dir;
  dir.copy_shipped_data("57025");
  const std::string name = "\xc5\x81\xc3\xb3\x64\xc5\xba-persons.csv";  // Łódź in UTF-8
  dir.write(name, kBadStaffId + "\n");
  RunResult r = dir.run("57025", {name, "-q"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_NE(r.out.find("Processing data file " + name + ".\n"), std::string::npos) << r;
  EXPECT_NE(dir.read("57025.err").find(" 030893 0099 "), std::string::npos);
  EXPECT_NE(dir.read("57025.INF").find("\nArg001=" + name + "\n"), std::string::npos);
}

}  // namespace
