// Reports and run records of the real person program: a batch run's files,
// the short texts of -x, and the control file of -c.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "person_rules.h"

namespace {

// Each test runs the person program in a WorkDir of its own: it copies the shipped data, writes
// data.csv from the two records below, runs the program and compares its console output and files
// with literal text. The shipped data has to be in place before the run. The checked statuses read
// against intuition: 1 goes with data that has no errors, 0 with a run that reported one. Much of
// the text is compared whole, so a changed column width or blank fails a test.
const std::string kGood =
    "57025,0077,4210776992476,19531101,2,0246,80,S,X,8,19721001,09,XXXX,02,Q100,XXXX,13,3,"
    "99991231,XX,2,62Z,9999999";
// STAFFID 0910022423756 fails its check character (rule 30893).
const std::string kBadStaffId =
    "57025,0002,0910022423756,19840915,1,0566,33,E,X,8,20040219,05,XXXX,XX,XXXX,XXXX,07,9,"
    "99991231,XX,2,54D,9999999";

// Counts line ends, not lines: a last line without its LF is left out, so "a\nb" gives 1.
size_t line_count(const std::string &text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The index starts at 0. An index too far past the end makes find return npos, and npos + 1 wraps
// to 0, which starts again at the first line; check line_count first. A last line without LF still
// works, because substr cuts the huge length at the end of the text.
std::string line_of(const std::string &text, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(BatchReport, FilesOfARunWithOneError) {
  WorkDir dir;
  dir.copy_shipped_data("57025");
  dir.write("data.csv", kGood + "\n" + kBadStaffId + "\n");
  RunResult r = dir.run("57025", {"data.csv", "-f42", "-oout.txt"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "") << r;
  // One fixed-width row without separators: batch number 11, line number 11, STAFFID 16, field
  // number 3, abbreviation 8, rule 6, severity 4 and data 40 (13 + 27 blanks).
  EXPECT_EQ(r.err,
            "00000000042"
            "00000000002"
            "0910022423756   "
            "003"
            "STAFFID "
            "030893"
            "0099"
            "0910022423756" +
                std::string(27, ' ') + "\n")
      << r;
  const std::string header = "\n\nRecord   ID               Fld Abbrev   Rule   Sev. Error Text" +
                             std::string(22, ' ') + " Data\n";
  EXPECT_EQ(dir.read("00000042.ERRORS"),
            header +
                "00000002 0910022423756    003 STAFFID  030893 0099 STAFFID check digit wrong "
                "<0910022423756>" +
                std::string(24, ' ') + "\n");
  EXPECT_EQ(dir.read("00000042.WARNINGS"), header + "No Warnings in data");
  EXPECT_EQ(dir.read("00000042.SUMMARY"),
            "\n\nField : 003 STAFFID\n====================\n"
            "\nRule 30893 ( Error ) : Count of Records = 1\n"
            "Character 13 of this field must pass the checksum test given in the coding manual. A "
            "wrong check character usually means a mistyped digit: compare the identifier with "
            "the one held in the staff record.\n");
  const std::string out = dir.read("out.txt");
  // Stops the test here on a wrong count, since line_of needs both lines to exist.
  ASSERT_EQ(line_count(out), 2u) << out;
  // The prefix is 7 digits of batch number and 6 of line number, 13 in all, before the 88
  // characters of the record.
  EXPECT_EQ(line_of(out, 0).size(), 13u + 88u) << out;
  // Batch number, line number, RECID, INSTID, STAFFID.
  EXPECT_EQ(line_of(out, 0).substr(0, 35), "0000042000001570250077" + std::string("4210776992476"));
  // 35 is the 13 of the prefix plus RECID 5, INSTID 4 and STAFFID 13. The failing field is
  // overwritten with one $ for each character, so later columns keep their places.
  EXPECT_EQ(line_of(out, 1).substr(0, 35), "0000042000002570250002" + std::string(13, '$'));
  EXPECT_EQ(line_of(out, 1).find('$', 35), std::string::npos) << "only STAFFID is masked";
  const std::string info = dir.read("00000042.INF");
  // The newlines on both sides pin a whole line, so a count of 10 or a longer key cannot match.
  EXPECT_NE(info.find("\nExitCode=0\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nNumberOfErrors=1\n"), std::string::npos) << info;
  EXPECT_EQ(info.find("Version=2.27"), std::string::npos) << "no engine version in batch mode";
}

TEST(BatchReport, CleanRunMarksEmptyFiles) {
  WorkDir dir;
  dir.copy_shipped_data("57025");
  dir.write("data.csv", kGood + "\n");
  // Number 0 still selects batch mode, with files named 00000000, but the output drops its prefix:
  // 88 characters and the LF, not 102.
  RunResult r = dir.run("57025", {"data.csv", "-f0", "-oout.txt"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "") << r;
  EXPECT_EQ(dir.read("00000000.SUMMARY"), "No errors in data ");
  EXPECT_NE(dir.read("00000000.ERRORS").find(" Data\nNo errors in data"), std::string::npos);
  EXPECT_EQ(dir.read("out.txt").size(), 88u + 1u) << "batch number 0: no number prefix";
  EXPECT_NE(dir.read("00000000.INF").find("\nExitCode=1\n"), std::string::npos);
}

TEST(Report, ShortTextsFromTheShippedFile) {
  WorkDir dir;
  dir.copy_shipped_data("57025");
  dir.write("data.csv", kBadStaffId + "\n");
  RunResult r = dir.run("57025", {"data.csv", "-x"});
  EXPECT_EQ(r.status, 0) << r;
  // Taken from the rule table, so the expected number follows when a rule is added; the shipped
  // text file must then gain a string too.
  const std::string count = std::to_string(person::RULE_COUNT);
  EXPECT_NE(
      r.out.find("Loading " + count + " Error Strings...Done reading " + count + " strings.\n\n"),
      std::string::npos)
      << r;
  // Outside batch mode the heading says Error where the batch files say Rule, and has one more
  // blank before Data.
  EXPECT_EQ(dir.read("57025.err"),
            "\n\nRecord   ID               Fld Abbrev   Error  Sev. Error Text" +
                std::string(22, ' ') + "  Data\n" +
                "00000001 0910022423756    003 STAFFID  030893 0099 STAFFID check digit wrong "
                "<0910022423756>" +
                std::string(24, ' ') + "\n");
}

TEST(ControlFile, CreatedThenUpdated) {
  WorkDir dir;
  dir.copy_shipped_data("57025");
  dir.write("data.csv", kGood + "\n");
  RunResult first = dir.run("57025", {"data.csv", "-c", "-q"});
  EXPECT_EQ(first.status, 1) << first;
  // The search text ends at the equals sign because the checksum's value is not tested here.
  const std::string checksum_line = "    Checksum=";
  EXPECT_NE(first.out.find("\nUpdating Control File 0077_025.ctl...\n    Format=csv\n"
                           "    NumberOfRecords=1\n" +
                           checksum_line),
            std::string::npos)
      << first;
  EXPECT_NE(first.out.find("    Transaction=Create\n    Name=\n    Email=\n    Telephone=\n"
                           "    Fax=\n\nNote - the following action(s) need to be taken.\n"),
            std::string::npos)
      << first;
  ASSERT_TRUE(dir.exists("0077_025.ctl"));
  // The appended section lacks only a telephone number among name, email and telephone. The second
  // run must read it back, and the search text below lets no other request come before the one for
  // the telephone.
  dir.write("0077_025.ctl", dir.read("0077_025.ctl") + "[Contact]\nName=Jo\nEmail=jo@x\n");
  RunResult second = dir.run("57025", {"data.csv", "-c", "-q"});
  EXPECT_EQ(second.out.find("Transaction=Create"), std::string::npos) << second;
  EXPECT_NE(second.out.find("    Telephone=\n    Fax=\n\nNote - the following action(s) need "
                            "to be taken.\n    Edit the control file to include a Contact "
                            "Telephone #.\n"),
            std::string::npos)
      << second;
}

TEST(ControlFile, InstitutionIdWithPathCharactersLeavesItAlone) {
  WorkDir dir;
  dir.copy_shipped_data("57025");
  std::string line = kBadStaffId;
  // Offset 6 is just after "57025,", so this swaps INSTID 0002 for four other characters and
  // leaves the remaining fields where they were.
  line.replace(6, 4, "../x");
  dir.write("data.csv", line + "\n");
  RunResult r = dir.run("57025", {"data.csv", "-c", "-q"});
  EXPECT_NE(r.out.find("Warnings in 57025.err\n\nControl file not updated: INSTID \"../x\" of "
                       "line 1 holds characters other than letters and digits.\n"),
            std::string::npos)
      << r;
  EXPECT_EQ(r.out.find("Updating Control File"), std::string::npos) << r;
  // The file name starts with INSTID, as in 0077_025.ctl, so this one would lie in the parent of
  // the work folder.
  EXPECT_FALSE(dir.exists("../x_025.ctl"));
}

}  // namespace
