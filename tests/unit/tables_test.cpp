// Loading the code files into their lists: columns, quotes, line ends,
// field mapping, pieces of long lines, the two places a file is looked for,
// and the loading messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "e2e.h"
#include "engine_fixture.h"
#include "refdata/refdata.h"

namespace {

using namespace contract;
using namespace std::string_literals;

std::vector<std::string> entries_of(const ValidEntryList &list) {
  std::vector<std::string> result;
  for (uint32_t i = 0; i < list.count; ++i) result.push_back(list.entries[i]);
  return result;
}

// Runs in a fresh directory ("run" inside the work directory, so that "../"
// is the work directory itself) and returns to where it was.
class Loading : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(mkdir(work_.file("run").c_str(), 0755), 0);
    ASSERT_EQ(chdir(work_.file("run").c_str()), 0);
    engine_reset(&contract_definition);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }
  void write(const std::string &name, const std::string &content) {
    work_.write("run/" + name, content);
  }
  WorkDir work_;
  char previous_[4096];
};

TEST_F(Loading, ValidEntriesByColumn) {
  const std::string va =
      "RECID,57026,Contract record\n"
      "\"INSTID\",\"0001\",\"Institution, quoted\"\n"
      "Abbrev,Code,Desc\n"        // no field: RECID's list
      "TERMS,1\n"                 // Code is the last column
      "TERMS,2\r\n"               // and keeps the line end
      "TERMS, 3 ,spaces stay\n"   // spaces stay
      "TERMS,4,a,b,c\n"           // columns after Desc
      "TERMS,,empty code\n"       // an empty code
      "no separator\n"            // skipped: no Code
      "\n"                        // skipped
      "TERMS,\"5\"x,bad quote\n"  // skipped: quote error
      "terms,6,lower case\n"      // no field: RECID's list
      "GRADE,01,one\nGRADE,01,twice\n"
      "TERMS,7\0after a NUL,x\n"  // ends at the NUL
      "TERMS,8"s;                 // last line, no line end
  write("57026va.csv", va);
  testing::internal::CaptureStdout();
  load_valid_entries(record_definition, load_settings());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading Valid Entries\n"
            "Finished Reading 13 Valid Entries.\n"
            "Valid Entries need 81 bytes of memory. 0 Reallocations were made\n\n");
  using V = std::vector<std::string>;
  EXPECT_EQ(entries_of(contract_fields[RECID].valid_entries), (V{"57026", "Code", "6"}));
  EXPECT_EQ(entries_of(contract_fields[INSTID].valid_entries), (V{"0001"}));
  EXPECT_EQ(entries_of(contract_fields[TERMS].valid_entries),
            (V{"1\n", "2\r\n", " 3 ", "4", "", "7", "8"}));
  EXPECT_EQ(entries_of(contract_fields[GRADE].valid_entries), (V{"01", "01"}));
  EXPECT_EQ(contract_fields[MOEMP].valid_entries.entries, nullptr);
  // Trimmed to their entries and indexed.
  const ValidEntryList &terms = contract_fields[TERMS].valid_entries;
  EXPECT_EQ(terms.capacity, terms.count);
  EXPECT_NE(terms.index, nullptr);
  EXPECT_TRUE(list_contains(&terms, " 3 "));
  EXPECT_FALSE(list_contains(&terms, "1"));
}

// A reference line is split in the buffer it is given, as a data line of
// the given number of fields is: a quote error after the third column stops
// a line only when those fields reach it. The run's line buffer is left as
// it is.
TEST_F(Loading, AReferenceLineIsSplitInItsOwnBuffer) {
  engine_load_line("57026,0001");
  const struct {
    const char *text;
    uint32_t fields;
    const char *abbrev, *code;  // null: the line adds nothing
  } cases[] = {
      {"TERMS,1,one\n", 32, "TERMS", "1"},
      {"TERMS,2\r\n", 32, "TERMS", "2\r\n"},
      {"\"INSTID\",\"0001\",\"x, y\"", 32, "INSTID", "0001"},
      {"no separator\n", 32, nullptr, nullptr},
      {"TERMS,\"5\"x,bad quote", 32, nullptr, nullptr},
      {"TERMS,6,d,\"e\"x", 32, nullptr, nullptr},
      {"TERMS,6,d,\"e\"x", 3, "TERMS", "6"},
  };
  static char line[LINE_BUFFER_SIZE + LINE_PAD];
  for (const auto &c : cases) {
    memset(line, 0, sizeof line);
    strcpy(line, c.text);
    const char *abbrev = nullptr;
    const char *code = reference_line_code(line, c.fields, &abbrev);
    if (!c.code) {
      EXPECT_EQ(code, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(code, nullptr) << c.text;
    EXPECT_TRUE(code >= line && code < line + sizeof line) << c.text;
    EXPECT_STREQ(code, c.code) << c.text;
    EXPECT_STREQ(abbrev, c.abbrev) << c.text;
  }
  EXPECT_EQ(std::string(run_state.line, 11), std::string("57026\0"
                                                         "0001\0",
                                                         11));
}

TEST_F(Loading, LongLinesAreReadInPieces) {
  // The first 4094 bytes are one line (Code runs to the piece's end); the
  // rest is a line of its own whose first column is no field name.
  std::string line = "TERMS," + std::string(5000, 'x') + ",d\n";
  write("57026va.csv", line);
  testing::internal::CaptureStdout();
  load_valid_entries(record_definition, load_settings());
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(contract_fields[TERMS].valid_entries.count, 1u);
  EXPECT_EQ(std::string(contract_fields[TERMS].valid_entries.entries[0]), std::string(4088, 'x'));
  EXPECT_EQ(entries_of(contract_fields[RECID].valid_entries), (std::vector<std::string>{"d\n"}));
}

TEST_F(Loading, CodeListsStatisticsAndGrowth) {
  std::string postcodes_file;
  for (int i = 0; i < 300; ++i) postcodes_file += ",P" + std::to_string(1000 + i) + ",town\n";
  write("postcode.csv", postcodes_file);
  write("klemcode.csv", "");
  testing::internal::CaptureStdout();
  load_postcodes(load_settings());
  load_klem_codes(load_settings());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading POSTCODEs\n"
            "Finished Reading 300 POSTCODEs.\n"
            "POSTCODEs need 2700 bytes of memory. 2 Reallocations were made\n\n"
            "Loading KLEMCODEs\n"
            "Finished Reading 0 KLEMCODEs.\n"
            "KLEMCODEs need 0 bytes of memory. 0 Reallocations were made\n\n");
  EXPECT_EQ(postcodes.count, 300u);
  EXPECT_EQ(postcodes.capacity, 300u);
  EXPECT_STREQ(postcodes.entries[299], "P1299");
  EXPECT_TRUE(list_contains(&postcodes, "P1000"));
  EXPECT_EQ(klem_codes.count, 0u);
  EXPECT_FALSE(list_contains(&klem_codes, ""));
}

TEST_F(Loading, BatchModeLoadsSilently) {
  write("klemcode.csv", ",A100,x\n");
  run_options.batch_mode = 1;
  testing::internal::CaptureStdout();
  load_klem_codes(load_settings());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(entries_of(klem_codes), (std::vector<std::string>{"A100"}));
}

TEST_F(Loading, ReferenceDirectoryIsTheSecondPlace) {
  const struct {
    const char *directory;  // -p
    const char *where;      // where the file lies, relative to "run"
  } cases[] = {{"../", "../klemcode.csv"},
               {"data/", "data/klemcode.csv"},
               {"data", "dataklemcode.csv"},
               {"", "klemcode.csv"}};
  mkdir("data", 0755);
  for (const auto &c : cases) {
    engine_reset(&contract_definition);
    snprintf(run_options.reference_directory, sizeof run_options.reference_directory, "%s",
             c.directory);
    write(c.where, std::string(",") + c.where + ",x\n");
    testing::internal::CaptureStdout();
    load_klem_codes(load_settings());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(entries_of(klem_codes), (std::vector<std::string>{c.where})) << c.directory;
    unlink(c.where);
  }
  // The current directory comes first.
  write("klemcode.csv", ",here,x\n");
  write("../klemcode.csv", ",there,x\n");
  engine_reset(&contract_definition);
  testing::internal::CaptureStdout();
  load_klem_codes(load_settings());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(entries_of(klem_codes), (std::vector<std::string>{"here"}));
}

}  // namespace
