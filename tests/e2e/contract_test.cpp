// Program 57026 end to end: contract records in a comma-separated and a
// fixed-length file, validated against small reference files, with the whole
// error report and console output compared.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "contract_rules.h"
#include "e2e.h"
#include "valid_records.h"

namespace {

// The valid contract of the tests, and the fixed-length widths of its fields.
const char *const *const VALID = contract_valid_record;
std::vector<size_t> widths() {
  std::vector<size_t> w;
  for (const FLD &field : contract_fields) w.push_back(field.length);
  return w;
}

using Changes = FieldChanges;

std::string comma_line(const Changes &changes, bool quoted = false) {
  return comma_joined(changed_values({VALID, VALID + contract::FIELD_COUNT}, changes), quoted) +
         "\n";
}

std::string fixed_line(const Changes &changes) {
  return fixed_joined(changed_values({VALID, VALID + contract::FIELD_COUNT}, changes), widths()) +
         "\n";
}

// The valid contract's smallest code lists, and the codes the cases use besides.
std::vector<ListEntry> valid_entries() {
  std::vector<ListEntry> entries = minimal_valid_entries(contract_definition, VALID);
  entries.insert(entries.end(), {{"TCHWLH", "1"}, {"GRADE", "XX"}, {"HEIJOINT", "0001"}});
  return entries;
}

void write_reference_files(const WorkDir &dir) {
  dir.write("57026va.csv", valid_entries_text(valid_entries()));
  dir.write("klemcode.csv", "KLEM,101,Anatomy\nKLEM,102,Physiology\n");
  dir.write("postcode.csv", "PC,AB1 2CD,Aberdeen\n");
}

const char BANNER[] =
    "DORV Record Validation Program\n"
    "57026.\n"
    "Validation Rules Version 1.2\n"
    "Date written: 2007-08-31 10:04:56\n";

// The loading messages; a code takes its length and four bytes.
std::string loading() {
  const std::vector<ListEntry> entries = valid_entries();
  size_t bytes = 0;
  for (const ListEntry &e : entries) bytes += e.code.size() + 4;
  return "Loading POSTCODEs\n"
         "Finished Reading 1 POSTCODEs.\nPOSTCODEs need 11 bytes of memory. 0 Reallocations were "
         "made\n\n"
         "Loading KLEMCODEs\n"
         "Finished Reading 2 KLEMCODEs.\nKLEMCODEs need 14 bytes of memory. 0 Reallocations were "
         "made\n\n"
         "Loading Valid Entries\n"
         "Finished Reading " +
         std::to_string(entries.size()) + " Valid Entries.\nValid Entries need " +
         std::to_string(bytes) + " bytes of memory. 0 Reallocations were made\n\n";
}
// The plain report header: "\n\n%-8s %-16s %-3s %-8s %-6s %-4s  %s\n".
const char HEADER[] = "\n\nRecord   ID               Fld Abbrev   Error  Sev.  Data\n";

// A short run takes 0 seconds (or 1, crossing a second); the rate is the
// line count either way. The elapsed figure is shown as "N".
std::string steady(const std::string &out) {
  return std::regex_replace(out, std::regex("\n[01] seconds elapsed\\."), "\nN seconds elapsed.");
}

TEST(Contract, CommaSeparatedFile) {
  WorkDir dir;
  write_reference_files(dir);
  dir.write("contracts.csv",
            comma_line({}) +
                comma_line({{4, "XX10010000012"}, {5, "C 2"}}, true) +  // wrong check character
                comma_line({{6, "\"4\""}, {11, "XX"}, {26, "099.6"}}) +
                comma_line({{17, "0000500"}}) +  // a warning, below the default level
                comma_line({{22, "20070801"}, {23, "99991231"}}));
  RunResult r = dir.run("57026", {"contracts.csv"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, BANNER) << r;
  EXPECT_EQ(steady(r.out), std::string("Processing data file contracts.csv.\n") + loading() +
                               "\n00000000: .XX.X"
                               "\n\nComplete. 5 lines from contracts.csv were processed \n"
                               "N seconds elapsed. 5 records/second.\n"
                               "5 Errors in 57026.err\n"
                               "0 Warnings in 57026.err\n")
      << r;
  // "%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\n", no text
  // without -x, four spaces for each of the two trailing columns.
  EXPECT_EQ(dir.read("57026.err"),
            std::string(HEADER) +
                "00000002 XX10010000012    004 STAFFID  030949 0099  <XX10010000012>"
                "                        \n"
                "00000003 XX10010000011    006 TERMS    030952 0099  <4>"
                "                        \n"
                "00000003 XX10010000011    011 GRADE    030966 0099  <XX>"
                "                        \n"
                "00000003 XX10010000011    026 CCPROP1  031017 0099  <099.6>"
                "                        \n"
                "00000005 XX10010000011    022 STARTCON 030986 0099  <20070801>"
                "                        \n")
      << r;
}

TEST(Contract, FixedLengthFileWelshWithWarningsAndIgnoredRule) {
  WorkDir dir;
  write_reference_files(dir);
  dir.write("contracts.dat",
            fixed_line({{10, "1"}}) +  // TCHWLH given: fine for a Welsh institution
                fixed_line({{4, "XX10010000012"}, {17, "0000500"}}) +
                fixed_line({{10, "1"}, {17, "0000500"}}));
  RunResult r = dir.run("57026", {"contracts.dat", "-tf", "-g3", "-w9", "-j30949"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, BANNER) << r;
  EXPECT_EQ(steady(r.out), std::string("Processing data file contracts.dat.\n") + loading() +
                               "\n00000000: .X."
                               "\n\nComplete. 3 lines from contracts.dat were processed \n"
                               "N seconds elapsed. 3 records/second.\n"
                               "1 Errors in 57026.err\n"
                               "2 Warnings in 57026.err\n")
      << r;
  EXPECT_EQ(dir.read("57026.err"),
            std::string(HEADER) +
                "00000002 XX10010000012    010 TCHWLH   030963 0099  <X>"
                "                        \n"
                "00000002 XX10010000012    017 SALREF   031022 0009  <0000500>"
                "                        \n"
                "00000003 XX10010000011    017 SALREF   031022 0009  <0000500>"
                "                        \n")
      << r;
}

std::string tab_line(const Changes &changes) {
  std::string line = comma_joined(changed_values({VALID, VALID + contract::FIELD_COUNT}, changes));
  for (char &c : line)
    if (c == ',') c = '\t';
  return line + "\n";
}

struct TabCase {
  const char *name;
  std::string data;
  std::vector<std::string> switches;
  int status;
  std::string report;  // after the header
};

void PrintTo(const TabCase &c, std::ostream *os) {
  *os << c.name;
}

const TabCase tab_cases[] = {
    {"Clean", tab_line({}) + tab_line({{5, "C2"}}), {"-tt"}, 1, ""},
    {"Faulty",
     tab_line({}) + tab_line({{4, "XX10010000012"}}),
     {"-tt"},
     0,
     "00000002 XX10010000012    004 STAFFID  030949 0099  <XX10010000012>"
     "                        \n"},
    // A tab in a value starts a new field: the fields after it move one on,
    // and the last one keeps the rest of the line.
    {"TabInsideAValue",
     tab_line({{31, "X\tX"}}),
     {"-tt"},
     0,
     "00000001 XX10010000011    031 CCENTRE3 031000 0099  <X>                        \n"
     "00000001 XX10010000011    032 CCPROP3  031003 0099  <X\tXXXXX>                        \n"},
    // Tabs after the last field's start stay in the last field.
    {"MoreTabsThanFields",
     tab_line({{32, "XXXXX\t\t"}}),
     {"-tt"},
     0,
     "00000001 XX10010000011    032 CCPROP3  031003 0099  <XXXXX\t\t>                        \n"},
    {"TabUnderCommaInput",
     tab_line({}),
     {"-tc"},
     0,
     "\ncontracts.txt    Line 00000001: Data Structure Error \nIllegal character (\t) in Data "
     "File, Line 1 at position 6.\nProcessing terminated due to illegal character.\n\n"},
    {"TabUnderFixedLengthInput",
     fixed_line({{5, "C\t1"}}),
     {"-tf"},
     0,
     "\ncontracts.txt    Line 00000001: Data Structure Error \nIllegal character (\t) in Data "
     "File, Line 1 at position 25.\nProcessing terminated due to illegal character.\n\n"},
};

// Tab-separated input: the tab is the separator and passes the character
// check; under any other input type it stays an illegal character.
class TabSeparated : public testing::TestWithParam<TabCase> {};

TEST_P(TabSeparated, ReportsWhatTheFieldsHold) {
  const TabCase &c = GetParam();
  WorkDir dir;
  write_reference_files(dir);
  dir.write("contracts.txt", c.data);
  std::vector<std::string> args{"contracts.txt", "-q"};
  args.insert(args.end(), c.switches.begin(), c.switches.end());
  RunResult r = dir.run("57026", args);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_EQ(dir.read("57026.err"), HEADER + c.report) << r;
}

INSTANTIATE_TEST_SUITE_P(Cases, TabSeparated, testing::ValuesIn(tab_cases),
                         [](const testing::TestParamInfo<TabCase> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
