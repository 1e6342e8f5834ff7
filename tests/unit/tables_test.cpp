// Loading the code files into their lists: columns, quotes, line ends,
// field mapping, pieces of long lines, the two places a file is looked for,
// and the loading messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "e2e.h"
#include "engine_fixture.h"
#include "person_rules.h"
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

// The lookup index, its short-key table or its bit tables first, answers
// as the list scan does: for every list of the shipped files, loaded as the
// programs load them, a list of codes of no table's shape and a crowded
// short-key table; on every code of those lists,
// every text of a table's shape (all of them) and random texts of other
// shapes and lengths.
TEST_F(Loading, LookupIndexAnswersAsTheListScan) {
  const char *const record_codes[] = {"57026", "57025"};
  const RecordDefinition *const definitions[] = {&contract_definition, &person_definition};
  std::vector<std::string> probes;
  for (int c = 1; c < 256; ++c) probes.push_back(std::string(1, (char)c));
  for (char a = '0'; a <= 'o'; ++a)
    for (char b = '0'; b <= 'o'; ++b) probes.push_back({a, b});
  char text[16];
  for (int n = 0; n < 10000; ++n) snprintf(text, sizeof text, "%04d", n), probes.push_back(text);
  // Just outside a table's shape: a character beside '0' or 'o', a byte
  // with a digit's low half, fewer or more digits.
  const char *const near[] = {"/0",   "0/",    "p0",      "0p",       " 1",
                              "1 ",   "\1770", "0\260",   "/999",     "999/",
                              ":000", "000:",  "\260123", "12\2714",  "",
                              "123",  "12345", "1234567", "12345678", "123456789"};
  probes.insert(probes.end(), near, near + sizeof near / sizeof *near);
  std::mt19937 random(24);
  for (int k = 0; k < 3000; ++k) {
    std::string t((size_t)(random() % 11), ' ');
    for (char &ch : t) ch = (char)(1 + random() % 255);
    probes.push_back(t);
  }
  for (int d = 0; d < 2; ++d) {
    engine_reset(definitions[d]);
    for (const std::string &name :
         {std::string(record_codes[d]) + "va.csv", "klemcode.csv"s, "postcode.csv"s})
      write(name, shipped_file(name));
    testing::internal::CaptureStdout();
    load_postcodes(load_settings());
    load_klem_codes(load_settings());
    load_valid_entries(definitions[d], load_settings());
    testing::internal::GetCapturedStdout();
    build_entry_index(&postcodes);  // loaded without: no rule looks a postcode up
    ValidEntryList other_shapes{};
    for (const char *code : {"", "p", "pq", "-1", " 1", "1 ", "12a4", "A100", "123", "99999",
                             "\200\200", "12345678", "123456789"})
      add_valid_entry(&other_shapes, code, store_settings());
    build_entry_index(&other_shapes);
    ASSERT_EQ(other_shapes.index->short_keys, nullptr);  // it has longer codes
    // The largest list that gets a short-key table, of random codes of one
    // to seven characters (some of them the starts of others): the hash
    // then has to probe.
    ValidEntryList crowded{};
    for (uint32_t k = 0; k < SHORT_KEY_CODES_MAX; ++k) {
      std::string t((size_t)(1 + random() % SHORT_KEY_LENGTH_MAX), ' ');
      for (char &ch : t) ch = (char)('0' + random() % 40);
      add_valid_entry(&crowded, t.c_str(), store_settings());
    }
    build_entry_index(&crowded);
    ASSERT_NE(crowded.index->short_keys, nullptr);
    std::vector<const ValidEntryList *> lists{&postcodes, &klem_codes, &other_shapes, &crowded};
    for (uint32_t i = 0; i < definitions[d]->field_count; ++i) {
      const ValidEntryList *own = &definitions[d]->fields[i].valid_entries;
      if (own->count != 0) {
        EXPECT_NE(own->index->short_keys, nullptr) << i;
      }
      lists.push_back(own);
    }
    std::vector<std::string> all = probes;
    for (const ValidEntryList *list : lists)
      for (uint32_t k = 0; k < list->count; ++k) all.push_back(list->entries[k]);
    for (const ValidEntryList *list : lists) {
      if (list->count == 0) continue;
      ASSERT_NE(list->index, nullptr);
      for (const std::string &probe : all) {
        const uint32_t length = (uint32_t)probe.size();
        const bool scanned = list_scan(list, probe.c_str());
        EXPECT_EQ(entry_index_contains(list->index, probe.c_str(), length), scanned) << probe;
        if (length > 8) continue;
        char value[16] = {};  // the word is read from a padded buffer, as values are
        memcpy(value, probe.data(), length);
        EXPECT_EQ(entry_index_contains_word(list->index, value_word(value, length), length),
                  scanned)
            << probe << " in a list of " << list->count << " of " << record_codes[d];
      }
    }
  }
}

}  // namespace
