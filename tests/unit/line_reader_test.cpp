// The data file's lines taken in place in the reader's block against the
// same lines copied into a line buffer, with the block's end at every offset
// of a line: the bytes taken, the character check (and the reader's own of
// a clean line), the comma split (count, starts, ends, values and the line's
// bytes) and the counts without a split (and the reader's of a clean line).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"
#include "input/scan.h"

namespace {

const char plain_line[] =
    "57026,0106,B,8211063955561,C0000001,2,5,X,095.3,X,XX,3,07,041.3,01,I35,XXXXXXX,X,XX,XX,XXXX,"
    "19991130,99991231,5,13,028.0,3C,09,014.9,6,33,057.1";

std::string quoted(const std::string &line) {
  std::string out = "\"";
  for (char c : line) out += c == ',' ? std::string("\",\"") : std::string(1, c);
  return out + "\"";
}

struct ReaderCase {
  const char *name;
  std::string line;  // its bytes, line end included
};

std::vector<ReaderCase> reader_cases() {
  const std::string plain = plain_line;
  std::string odd = plain;
  odd[7] = '\x01';
  odd[30] = '\0';
  odd[60] = '\x80';
  return {
      {"Plain", plain + "\n"},
      {"Quoted", quoted(plain) + "\n"},
      {"CrLf", quoted(plain) + "\r\n"},
      {"IllegalBytesAndNul", odd + "\n"},
      {"QuoteError", "57026,\"01\"06,B,\"x,y\",C\n"},
      {"Short", "5702\n"},
      {"Empty", "\n"},
      {"CrLfAlone", "\r\n"},
      {"LastWithoutLineFeed", plain},
      {"Longest", plain + "," + std::string(LINE_TEXT_MAX - plain.size() - 1, 'q') + "\n"},
      {"LongestCrLf", plain + "," + std::string(LINE_TEXT_MAX - plain.size() - 1, 'q') + "\r\n"},
      {"OverLong", plain + "," + std::string(LINE_TEXT_MAX, '"') + "\n"},
  };
}

struct Taken {
  ReadLine read;
  uint8_t rest_folded;  // of an over-long line's rest
  uint32_t length;
  CharacterScan scan;
  int32_t counted;   // count_comma_fields before the split
  uint32_t fitting;  // count_fitting_fields
  bool holds_all;    // at least whole_line_length
  uint32_t full;     // count_full_fields, on a copy of the line
  int32_t count;     // split_comma
  FLD rows[SCAN_MAX_FIELDS];
  FieldEnds ends;
};

// What the run driver does with a line, up to its split, on its own rows.
void take(LineReader &reader, FILE *file, char *buffer, bool in_place, Taken &t) {
  const uint32_t n = contract_definition.field_count;
  t.read = read_line(reader, file, buffer, in_place, true);
  if (t.read.bytes == 0) return;
  t.rest_folded = reader.line_goes_on ? pass_over_rest(reader, file) : 0;
  char *const line = t.read.text;
  t.length = remove_line_end(line, t.read.bytes);
  t.scan = scan_characters(line, t.length, false);
  t.counted = count_comma_fields(line, n);
  memcpy(t.rows, contract_definition.fields, n * sizeof(FLD));
  t.fitting = count_fitting_fields(t.length, t.rows, n);
  t.holds_all = t.length >= whole_line_length(t.rows, n);
  static char copy[LINE_BUFFER_SIZE + LINE_PAD];
  memset(copy, 0, sizeof copy);
  memcpy(copy, line, t.length);
  t.full = count_full_fields(copy, t.length, t.rows, n);
  t.ends.count = 0;
  t.count = split_comma(line, t.rows, n, n, &t.ends);
}

// The file: lines before the case's line so that the block ends k bytes into
// it, the line, another line and the line once more; a line without its line
// feed ends the file.
void file_with_line_at(const std::string &line, uint32_t k, std::string &text) {
  text.clear();
  const size_t before = READ_BLOCK_SIZE - k;
  while (text.size() < before) {
    const size_t n = std::min<size_t>(4000, before - text.size());
    text += std::string(n - 1, 'f') + "\n";
  }
  text += line;
  if (line.back() == '\n') text += "57026,x\n" + line;
}

TEST(LineReader, InPlaceLinesAsCopiedAtEveryOffsetOfTheBlockEnd) {
  engine_reset(&contract_definition);
  std::unique_ptr<LineReader> in_place(new LineReader()), copied(new LineReader());
  static char in_place_line[LINE_BUFFER_SIZE + LINE_PAD], copied_line[LINE_BUFFER_SIZE + LINE_PAD];
  static Taken got, want;
  std::string text;
  uint32_t clean_lines = 0;
  for (const ReaderCase &c : reader_cases()) {
    const uint32_t bytes = (uint32_t)c.line.size();
    const bool whole = c.line.back() == '\n' && bytes <= LINE_HEAD_SIZE;
    for (uint32_t k = 0; k <= bytes; ++k) {
      file_with_line_at(c.line, k, text);
      FILE *a = fmemopen(&text[0], text.size(), "rb");
      FILE *b = fmemopen(&text[0], text.size(), "rb");
      ASSERT_TRUE(a && b);
      *in_place = LineReader();
      *copied = LineReader();
      memset(in_place_line, 0, sizeof in_place_line);
      memset(copied_line, 0, sizeof copied_line);
      // The case's line is the one that starts at the block's end less k.
      size_t at = 0;
      for (uint32_t number = 1;; ++number) {
        take(*in_place, a, in_place_line, true, got);
        take(*copied, b, copied_line, false, want);
        const std::string where =
            std::string(c.name) + " k " + std::to_string(k) + " line " + std::to_string(number);
        ASSERT_EQ(got.read.bytes, want.read.bytes) << where;
        if (want.read.bytes == 0) break;
        ASSERT_FALSE(want.read.in_block);
        if (at == READ_BLOCK_SIZE - k) {
          ASSERT_EQ(got.read.in_block, whole && (k == 0 || k == bytes)) << where;
        }
        at += want.read.bytes;
        ASSERT_EQ(got.rest_folded, want.rest_folded) << where;
        ASSERT_EQ(got.length, want.length) << where;
        ASSERT_EQ(got.scan.first_illegal, want.scan.first_illegal) << where;
        ASSERT_EQ(got.scan.folded, want.scan.folded) << where;
        // A clean line's check is made by the reader: the same.
        if (got.read.in_block && in_place->scan.clean) {
          ASSERT_EQ(want.scan.first_illegal, want.length) << where;
          ASSERT_EQ(in_place->scan.folded, want.scan.folded) << where;
          ASSERT_EQ(counted_comma_fields(in_place->scan.separators, in_place->scan.quote_error,
                                         contract_definition.field_count),
                    want.count)
              << where;
        }
        clean_lines += got.read.in_block && in_place->scan.clean;
        ASSERT_EQ(got.count, want.count) << where;
        ASSERT_EQ(got.counted, want.count) << where;
        ASSERT_EQ(want.counted, want.count) << where;
        ASSERT_EQ(got.full, want.full) << where;
        ASSERT_EQ(got.fitting, want.full) << where;
        ASSERT_EQ(want.fitting, want.full) << where;
        if (want.holds_all) {
          ASSERT_EQ(want.full, contract_definition.field_count) << where;
        }
        ASSERT_EQ(memcmp(got.read.text, want.read.text, want.length + 1), 0) << where;
        ASSERT_EQ(got.ends.count, want.ends.count) << where;
        for (uint32_t f = 0; f < want.ends.count; ++f) {
          ASSERT_EQ(got.rows[f].start, want.rows[f].start) << where << " field " << f;
          ASSERT_EQ(got.ends.end[f], want.ends.end[f]) << where << " field " << f;
          ASSERT_STREQ(got.read.text + got.rows[f].start, want.read.text + want.rows[f].start)
              << where << " field " << f;
        }
        if (!want.read.in_block) memset(copied_line, 0, sizeof copied_line);
        if (!got.read.in_block) memset(in_place_line, 0, sizeof in_place_line);
      }
      fclose(a);
      fclose(b);
    }
  }
  EXPECT_GT(clean_lines, 0u);
}

}  // namespace
