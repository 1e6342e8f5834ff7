// Program 57025 end to end: person records in a comma-separated and a
// fixed-length file, validated against small reference files, with the
// whole error report and console output compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "person_rules.h"
#include "valid_records.h"

namespace {

// Points at the first of person::FIELD_COUNT strings, so the line builders below pass the range
// from VALID to VALID + person::FIELD_COUNT and leave the shared record itself unchanged.
const char *const *const VALID = person_valid_record;

using Changes = FieldChanges;

std::string comma_line(const Changes &changes, bool quoted = false) {
  return comma_joined(changed_values({VALID, VALID + person::FIELD_COUNT}, changes), quoted);
}

// Takes the column widths from person_fields, so the layout follows the field table. A value
// shorter than its column, such as the 12-character id in the second test, still leaves the later
// fields in their places.
std::string fixed_line(const Changes &changes) {
  std::vector<size_t> widths;
  for (const FLD &f : person_fields) widths.push_back(f.length);
  return fixed_joined(changed_values({VALID, VALID + person::FIELD_COUNT}, changes), widths);
}

// The valid person's smallest code lists, and the codes the records use besides.
const std::vector<ListEntry> VALID_ENTRIES = [] {
  std::vector<ListEntry> entries = minimal_valid_entries(person_definition, VALID);
  // These codes go with values that the tests put into changed records, such as 13, W and 02. A
  // new test value from a coded field may need its entry here too, or the list lookup could add a
  // failure that the test doesn't expect.
  entries.insert(
      entries.end(),
      {{"ETHNIC", "13"}, {"NATID2", "W"}, {"PREVEMP", "02"}, {"ABLWELSH", "1"}, {"UOA", "25"}});
  return entries;
}();

// The one postcode and two KLEMCODEs are also counted in the fixed text of loading_messages, so
// the two functions have to change together.
void write_reference_files(const WorkDir &dir) {
  dir.write("57025va.csv", valid_entries_text(VALID_ENTRIES));
  dir.write("klemcode.csv", "K,F300,Subject one\nK,F100,Subject two\n");
  dir.write("postcode.csv", "P,AB1 2CD,x\n");
}

std::string loading_messages() {
  size_t bytes = 0;
  // Each stored text is expected to take its length plus 4 bytes; the field name doesn't count.
  for (const ListEntry &e : VALID_ENTRIES) bytes += e.code.size() + 4;
  char entries[160];
  snprintf(entries, sizeof entries,
           "Finished Reading %zu Valid Entries.\nValid Entries need %zu bytes of memory. 0 "
           "Reallocations were made\n\n",
           VALID_ENTRIES.size(), bytes);
  // The fixed sizes follow the same sum: "AB1 2CD" gives 7 + 4 = 11, and two four-character codes
  // give 2 * (4 + 4) = 16.
  return "Loading POSTCODEs\nFinished Reading 1 POSTCODEs.\n"
         "POSTCODEs need 11 bytes of memory. 0 Reallocations were made\n\n"
         "Loading KLEMCODEs\nFinished Reading 2 KLEMCODEs.\n"
         "KLEMCODEs need 16 bytes of memory. 0 Reallocations were made\n\n"
         "Loading Valid Entries\n" +
         std::string(entries);
}

const std::string BANNER =
    "DORV Record Validation Program\n57025.\nValidation Rules Version 1.4\n"
    "Date written: 2007-08-31 10:04:34\n";

// The marks hold one character for each record, "." for one without failures and "X" for one with
// some, while errors counts single failures: ".X." goes with 6. With the time shown as 0 seconds,
// the rate is expected to equal the line count, so lines is printed twice.
std::string console(const std::string &data_file, const std::string &marks, unsigned lines,
                    unsigned errors) {
  char end[256];
  snprintf(end, sizeof end,
           "\n\nComplete. %u lines from %s were processed \n0 seconds elapsed. %u "
           "records/second.\n%u Errors in 57025.err\n0 Warnings in 57025.err\n",
           lines, data_file.c_str(), lines, errors);
  return "Processing data file " + data_file + ".\n" + loading_messages() + "\n00000000: " + marks +
         end;
}

// One expected line of the error report. Both report forms are built from it, but message appears
// only in the full-text form, so the plain test leaves it empty.
struct Failure {
  unsigned line;
  const char *id;
  int field;  // 1-based
  unsigned rule;
  const char *value;
  const char *message;
};

// The plain error line: no rule text without -x, four-space X1 and X2.
std::string plain_line(const Failure &f) {
  // The field number is 1-based and the table 0-based, hence the - 1; a field of 0 would read
  // before the table. Every failure expected here has severity 99.
  char text[512];
  snprintf(text, sizeof text, "%08u %-16s %03d %-8s %06u %04u %s <%s>        %s        %s\n",
           f.line, f.id, f.field, person_fields[f.field - 1].name, f.rule, 99u, "", f.value, "    ",
           "    ");
  return text;
}

// The comma-separated full-text line; values here are short enough to show whole.
std::string full_text_line(const Failure &f) {
  char text[1024];
  snprintf(text, sizeof text, "%08u,\"%s\",%03d,%s,%06u,%04u,\"<%s>\",\"%s\"\n", f.line, f.id,
           f.field, person_fields[f.field - 1].name, f.rule, 99u, f.value, f.message);
  return text;
}

TEST(Person, CommaSeparatedFileWithCountryAndIgnoredRule) {
  WorkDir dir;
  write_reference_files(dir);
  // Line 2 breaks six fields; -j30892 lets STAFFID go on to its check digit.
  const Changes broken = {{3, "121001A000014"}, {7, "13"}, {9, "W"}, {18, "1"}, {19, "20070801"}};
  // The first and third records hold the same valid values, unquoted and quoted, and both must
  // come out as ".".
  dir.write("data.csv",
            comma_line({}) + "\n" + comma_line(broken) + "\n" + comma_line({}, true) + "\n");
  RunResult r = dir.run("57025", {"data.csv", "-g1", "-j30892"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, BANNER) << r;
  EXPECT_EQ(without_timing(r.out), console("data.csv", ".X.", 3, 6)) << r;
  // The report's ID column repeats the record's own field 3, so it shows the broken value.
  const char *id = "121001A000014";
  const Failure failures[] = {
      {2, id, 3, 30893, "121001A000014", ""},
      {2, id, 7, 30901, "13", ""},
      {2, id, 8, 30905, "X", ""},
      {2, id, 9, 30908, "W", ""},
      {2, id, 18, 30924, "1", ""},
      {2, id, 19, 30926, "20070801", ""},
  };
  // Five fields are changed but six failures are listed: field 8 keeps its valid X and fails only
  // because of the changes around it. The whole file is compared, so the failures must stand in
  // report order, and an extra one fails the test as well.
  std::string report = "\n\nRecord   ID               Fld Abbrev   Error  Sev.  Data\n";
  for (const Failure &f : failures) report += plain_line(f);
  EXPECT_EQ(dir.read("57025.err"), report);
}

TEST(Person, FixedLengthFileWithFullTextReport) {
  WorkDir dir;
  write_reference_files(dir);
  // Four changes give five failures. 19910801 is the first date that is no longer before 19910801,
  // F lies just outside A-E, and PREVEMP 02 also makes the unchanged 1001 in field 13 wrong.
  const Changes dates_and_codes = {{4, "19910801"}, {12, "02"}, {22, "25F"}, {23, "0300000"}};
  // The id is one character short, so there is no 13th character to pass the checksum. 25C is
  // within A-E and must not be reported, in contrast to 25F on the line before.
  const Changes short_id = {{3, "121001000001"}, {22, "25C"}};
  dir.write("data.asc", fixed_line({}) + "\n" + fixed_line(dates_and_codes) + "\n" +
                            fixed_line(short_id) + "\n");
  // The column widths add up to 88 without the line feed. A changed field table stops the test
  // here, before it can show up as a confusing report difference.
  ASSERT_EQ(fixed_line({}).size(), 88u);
  RunResult r = dir.run("57025", {"data.asc", "-tf", "-uc"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, BANNER) << r;
  EXPECT_EQ(without_timing(r.out), console("data.asc", ".XX", 3, 6)) << r;
  const char *id = "1210010000014";
  const Failure failures[] = {
      {2, id, 4, 30896, "19910801",
       "If BIRTHDTE<>99991231 or <>19010101 then BIRTHDTE must be before 19910801."},
      {2, id, 12, 30934, "02", "If PREVHEI<>XXXX then this field must be 01 or 21."},
      {2, id, 13, 30935, "1001", "If PREVEMP = 02-15, 99 or XX then this field must be XXXX."},
      {2, id, 22, 30931, "25F",
       "This field must contain a valid code consisting of a two-digit number (in the range "
       "01-11 or 13-69 or 99) or XXX. A numerical code should be followed by a letter in the "
       "range A-E or Z."},
      {2, id, 23, 30933, "0300000", "This field must contain 9999999."},
      {3, "121001000001", 3, 30893, "121001000001",
       "Character 13 of this field must pass the checksum test given in the coding manual."},
  };
  // This form has its own header and, unlike the plain one, doesn't pad the id to 16 characters.
  std::string report = "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n";
  for (const Failure &f : failures) report += full_text_line(f);
  EXPECT_EQ(dir.read("57025.err"), report);
}

}  // namespace
