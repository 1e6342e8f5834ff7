// Rule texts: the short-text index file and the long-text lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"

namespace {

// Builds short-text and long-text files in memory, hands them to the engine as temporary streams
// and compares lookups, console output and exit codes with fixed expectations. Short texts pass
// through a loader that has to run before a lookup and be released after it, while the long-text
// stream is simply placed in the engine's global report files. Engine options are global too, so a
// test resets the engine first and sets its options afterwards. Input that cannot be used ends the
// process, so those cases run as death tests.
void put_big_endian(std::string &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += (char)((v >> shift) & 0xFF);
}

// A short-text file: count, rule numbers, 32-byte slots.
std::string short_text_file(const std::vector<std::pair<uint32_t, std::string>> &texts) {
  // A file of n texts takes 4 + 4n + 32n bytes, so three texts make 112. The numbers all come
  // before the slots, and the position of a number gives the position of its slot.
  std::string out;
  put_big_endian(out, (uint32_t)texts.size());
  for (const auto &t : texts) put_big_endian(out, t.first);
  for (const auto &t : texts) {
    std::string slot = t.second.substr(0, 32);
    // Shorter texts are filled up with NUL, but a text of 32 characters leaves no room for one, so
    // a reader cannot count on a terminator inside the slot.
    slot.resize(32, '\0');
    out += slot;
  }
  return out;
}

FILE *file_holding(const std::string &content) {
  FILE *f = tmpfile();
  fwrite(content.data(), 1, content.size(), f);
  // A stream open for update needs a reposition between writing and reading; this also flushes the
  // content and puts the loader at the first byte.
  rewind(f);
  return f;
}

const std::string kFull32 = "Thirty-two characters of text!!!";

// Loads the texts and returns what the loader wrote to standard output.
std::string load(const std::string &content, bool batch) {
  engine_reset(&contract_definition);
  run_options.explain = 1;
  run_options.batch_mode = batch;
  testing::internal::CaptureStdout();
  load_rule_texts(file_holding(content));
  return testing::internal::GetCapturedStdout();
}

struct ShortCase {
  const char *name;
  bool batch;
  bool explain;
  uint32_t rule;
  std::string expected;
};

class ShortText : public testing::TestWithParam<ShortCase> {
 protected:
  // Runs after a failed expectation as well, so no loaded texts are left for the next case.
  void TearDown() override { release_rule_texts(); }
};

TEST_P(ShortText, Lookup) {
  const ShortCase &c = GetParam();
  // The numbers are deliberately out of ascending order: 30950 comes after 31022 and still has to
  // be found in the last slot.
  load(short_text_file({{30949, "Short"}, {31022, kFull32}, {30950, "Third"}}), c.batch);
  // Set after the load, which turns explain on, so that ExplainOff tests the lookup with texts
  // already loaded.
  run_options.explain = c.explain;
  EXPECT_EQ(rule_short_text(c.rule), c.expected);
}

// An unknown rule gives a padded message with the number in hexadecimal, 31006 being 0x791e, but
// an empty string in batch mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortText,
    testing::Values(ShortCase{"FiveCharacters", false, true, 30949, "Short"},
                    ShortCase{"ThirtyTwoCharactersWhole", false, true, 31022, kFull32},
                    ShortCase{"LastSlot", true, true, 30950, "Third"},
                    ShortCase{"NotFound", false, true, 31006, "No error for 0000791e           "},
                    ShortCase{"RuleZero", false, true, 0, "No error for 00000000           "},
                    ShortCase{"NotFoundInBatchMode", true, true, 31006, ""},
                    ShortCase{"ExplainOff", false, false, 30949, ""}),
    [](const testing::TestParamInfo<ShortCase> &info) { return std::string(info.param.name); });

TEST(ShortTextLoad, ConsoleLinesOutsideBatchModeOnly) {
  EXPECT_EQ(load(short_text_file({{30949, "A"}, {31022, "B"}}), false),
            "Loading 2 Error Strings...Done reading 2 strings.\n\n");
  release_rule_texts();
  EXPECT_EQ(load(short_text_file({{30949, "A"}}), true), "");
  release_rule_texts();
}

TEST(ShortTextLoad, CountZeroLoadsSilentlyAndFindsNothing) {
  EXPECT_EQ(load(short_text_file({}), false), "");
  EXPECT_EQ(std::string(rule_short_text(30949)), "No error for 000078e5           ");
  release_rule_texts();
}

struct MalformedCase {
  const char *name;
  std::string content;
};

class ShortTextMalformed : public testing::TestWithParam<MalformedCase> {};

// A file that does not hold what its count announces stops the run as an
// input file that cannot be used: a message naming the file, error 4.
TEST_P(ShortTextMalformed, StopsWithInputError) {
  const MalformedCase &c = GetParam();
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(load(c.content, false), testing::ExitedWithCode(255),
              "Can't read: 57026.bin: .*\n.*Internal Error: #4");
  EXPECT_EXIT(load(c.content, true), testing::ExitedWithCode(IERR_FINPUT), "Can't read: 57026.bin");
}

// The whole file has 112 bytes. Cutting 1 leaves the last slot short, cutting 96 leaves the count
// and numbers only, and cutting 102 leaves 10 bytes, which end inside the second rule number.
std::string truncated_by(size_t bytes) {
  std::string file = short_text_file({{30949, "A"}, {31022, "B"}, {30950, "C"}});
  return file.substr(0, file.size() - bytes);
}

// The explicit lengths matter: without one, the string made of NUL bytes would be empty. HugeCount
// announces 4294967295 texts and holds none, so the count must not be trusted before the data is
// read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortTextMalformed,
    testing::Values(MalformedCase{"LastSlotOneByteShort", truncated_by(1)},
                    MalformedCase{"NoTexts", truncated_by(3 * 32)},
                    MalformedCase{"RuleNumbersCut", truncated_by(3 * 32 + 6)},
                    MalformedCase{"NoCount", std::string("\0\0", 2)},
                    MalformedCase{"HugeCount", std::string("\xff\xff\xff\xff", 4)}),
    [](const testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

struct LongCase {
  const char *name;
  std::string content;
  uint32_t rule;
  std::string expected;
};

class LongText : public testing::TestWithParam<LongCase> {};

TEST_P(LongText, Lookup) {
  const LongCase &c = GetParam();
  engine_reset(&contract_definition);
  report_files.long_texts = file_holding(c.content);
  EXPECT_EQ(rule_long_text(c.rule), c.expected);
  EXPECT_EQ(rule_long_text(c.rule), c.expected) << "a second lookup reads from the start";
  fclose(report_files.long_texts);
}

const std::string kHeader = "Rule,Field,Severity,Short,Text\n";

// The text is what follows the fourth comma, less its first and last character, so two quotes give
// an empty text and a single one is malformed. In RestOfOverlongLineIsNoLine "1," and 1021 letters
// make 1023 characters, after which a reader with a 1024-byte buffer would meet "31022" as if it
// began a line. The CutTo599 line has only 714 characters, so there the limit is on the text, not
// the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongText,
    testing::Values(
        LongCase{"CommasInText", kHeader + "31022,17,9,x,\"Salary, if given, is high\"\n", 31022,
                 "Salary, if given, is high"},
        LongCase{"CrLfLineEnd", kHeader + "31022,17,9,x,\"Text\"\r\n", 31022, "Text"},
        LongCase{"LastLineWithoutLineEnd", kHeader + "30949,4,99,x,\"Check\"", 30949, "Check"},
        LongCase{"HeaderNeverTaken", "31022,a,b,c,\"Header\"\n31022,17,9,x,\"Body\"\n", 31022,
                 "Body"},
        LongCase{"HeaderOnly", "31022,a,b,c,\"Header\"\n", 31022,
                 "Long Error Message not found for Rule 31022"},
        LongCase{"LinesWithoutNumberPassedOver",
                 kHeader + "x31022,a,b,c,\"No\"\n31022,a,b,c,\"Yes\"\n", 31022, "Yes"},
        LongCase{"NotFound", kHeader + "30949,4,99,x,\"Check\"\n", 31023,
                 "Long Error Message not found for Rule 31023"},
        LongCase{"NotFoundSmallNumber", kHeader, 998, "Long Error Message not found for Rule 0998"},
        LongCase{"RestOfOverlongLineIsNoLine",
                 kHeader + "1," + std::string(1021, 'y') + "31022,a,b,c,\"Wrong\"\n", 31022,
                 "Long Error Message not found for Rule 31022"},
        LongCase{"CutTo599", kHeader + "31022,a,b,c,\"" + std::string(700, 'z') + "\"\n", 31022,
                 std::string(599, 'z')},
        LongCase{"FewerThanFourCommas", kHeader + "31022,a,b,\"Text\"\n", 31022,
                 "Long Error Message malformed for Rule 31022"},
        LongCase{"NothingAfterFourthComma", kHeader + "31022,a,b,c,\n", 31022,
                 "Long Error Message malformed for Rule 31022"},
        LongCase{"NoClosingCharacter", kHeader + "31022,a,b,c,\"\n", 31022,
                 "Long Error Message malformed for Rule 31022"},
        LongCase{"EmptyQuotedText", kHeader + "31022,a,b,c,\"\"\n", 31022, ""}),
    [](const testing::TestParamInfo<LongCase> &info) { return std::string(info.param.name); });

// A read error during the run, not the end of the file, stops it as a file
// that cannot be opened does (a folder in a file's place, which fails at
// start-up, is a case of the end-to-end tests): the file's descriptor is
// made one that refuses reads.
void refuse_reads(FILE *file) {
  FILE *write_only = fopen("/dev/null", "w");
  ASSERT_NE(write_only, nullptr);
  ASSERT_EQ(dup2(fileno(write_only), fileno(file)), fileno(file));
}

// The message here is "Can't open", where a file with too little data gives "Can't read". Both
// loads have to succeed before reads are refused, so that the lookup is what fails.
TEST(RuleTextsDeathTest, ReadErrorAtALookupStopsTheRun) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        // Unbuffered: the lookup reads the file, not what the load left in a buffer.
        FILE *file = tmpfile();
        setvbuf(file, nullptr, _IONBF, 0);
        const std::string content = short_text_file({{30949, "Check digit"}});
        fwrite(content.data(), 1, content.size(), file);
        rewind(file);
        engine_reset(&contract_definition);
        run_options.explain = 1;
        load_rule_texts(file);
        refuse_reads(file);
        rule_short_text(30949);
      },
      testing::ExitedWithCode(255), "^Can't open: 57026.bin\n.*Internal Error: #4\n$");
  // Nothing has been read from this stream yet, so it needs no unbuffered mode. Batch mode makes
  // the exit code the error number.
  EXPECT_EXIT(
      {
        engine_reset(&contract_definition);
        run_options.batch_mode = 1;
        report_files.long_texts = file_holding(kHeader + "31022,17,9,x,\"Text\"\n");
        refuse_reads(report_files.long_texts);
        rule_long_text(31022);
      },
      testing::ExitedWithCode(IERR_FINPUT), "^Can't open: 57026rl.csv\n");
}

// With no stream set after the reset, the lookup gives the same text as for a number that is not
// in the file.
TEST(LongText, NoFileGivesNotFoundText) {
  engine_reset(&contract_definition);
  EXPECT_EQ(std::string(rule_long_text(30949)), "Long Error Message not found for Rule 30949");
}

}  // namespace
