// Field values kept while the run driver holds a line: each hold sees its
// own line and has a number of its own, and values of several fields stay
// valid side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"
#include "person_rules.h"

namespace {

const char FIRST_FIXED[] =
    "57026015454811548670459C0000001            23X000.0XXX201100.001F18XXXXXXXXXXXXXXXX2000"
    "0525200210168 17100.0XXXXXXXXXXXXXXXXXX";
const char SECOND_FIXED[] =
    "570260154A1811545448195C0000003            24X097.1XXX108062.308XXXXXXXXXX21010XXXX1994"
    "0520999912312B24100.0XXXXXXXXXXXXXXXXXX";

TEST(HeldValues, EachHoldReadsItsOwnLine) {
  const struct {
    const char *first, *second;
    uint32_t input_type;
  } cases[] = {
      {"57026,0154,5,4811548670459,C1", "57026,0154,A,1811545448195,C22", INPUT_COMMA},
      {FIRST_FIXED, SECOND_FIXED, INPUT_FIXED},
  };
  for (const auto &c : cases) {
    engine_reset(&contract_definition);
    engine_load_line(c.first, c.input_type);
    EXPECT_EQ(held_line_serial(), 0u);
    field_values_hold();
    const uint64_t first_line = held_line_serial();
    EXPECT_NE(first_line, 0u);
    const char *id = field_value(contract::STAFFID);
    const char *campus = field_value(contract::CAMPID);
    EXPECT_STREQ(id, "4811548670459");  // still this field's text after another read
    EXPECT_STREQ(campus, "5");
    EXPECT_STREQ(field_value(contract::STAFFID), "4811548670459");
    field_values_release();
    engine_load_line(c.second, c.input_type);
    // Released: values are read afresh, held or not.
    EXPECT_STREQ(field_value(contract::CAMPID), "A");
    field_values_hold();
    EXPECT_NE(held_line_serial(), first_line);
    EXPECT_STREQ(field_value(contract::STAFFID), "1811545448195");
    EXPECT_STREQ(field_value(contract::CAMPID), "A");
    field_values_release();
  }
}

// A line that is not split (a zero-length line goes on under -y) holds no
// field ends from the line before, even one of a longer record.
TEST(HeldValues, ALineNotSplitKeepsNothingOfTheSplitBefore) {
  engine_reset(&contract_definition);
  std::string full = "57026";
  for (int i = 1; i < 32; ++i) full += ",1";
  full += ",,,";  // more separators than fields
  engine_load_line(full.c_str());
  engine_reset(&person_definition);
  memset(run_state.line, 0, sizeof run_state.line);
  run_state.line_length = 0;
  field_values_hold();
  for (uint32_t i = 0; i < person_definition.field_count; ++i)
    EXPECT_EQ(field_view(i).length, 0u) << "field " << i;
  field_values_release();
}

}  // namespace

// Held with the comma split's field ends, every value is what a read
// without the hold gives: on a short line, and on lines with a value just
// below, at and beyond the longest one held in place.
TEST(HeldValues, HeldWithTheSplitsEndsAsReadWithoutAHold) {
  for (size_t long_length : {4, 1020, 1021, 1022, 1023, 1500}) {
    engine_reset(&contract_definition);
    const std::string text = "57026,0154,5," + std::string(long_length, '7') + ",C1,,\"Q\",\"\",X" +
                             std::string(20, ',');
    memset(run_state.line, 0, sizeof run_state.line);
    memcpy(run_state.line, text.data(), text.size());
    run_state.line_length = (uint32_t)text.size();
    field_values_line(run_state.line, run_state.line_length, false);
    static FieldEnds ends;
    const uint32_t n = contract_definition.field_count;
    ASSERT_EQ(split_comma(run_state.line, contract_definition.fields, n, n, &ends), 29);
    std::vector<std::string> unheld;
    for (uint32_t i = 0; i < n; ++i) unheld.push_back(field_value(i));
    EXPECT_EQ(unheld[3].size(), std::min<size_t>(long_length, 1023));  // a longer one is cut
    field_values_hold(&ends);
    for (uint32_t i = 0; i < n; ++i) {
      const FieldView v = field_view(i);
      EXPECT_EQ(std::string(v.value, v.length), unheld[i]) << long_length << " field " << i;
    }
    field_values_release();
  }
}

// Held with the ends of the count of full fields, a fixed-length value is
// what a read without the hold gives: with its blanks (spaces, tabs, line
// ends) cut, all blank, at its full width, and in a line too short for the
// last fields.
TEST(HeldValues, FixedLengthHeldWithTheCountsEndsAsReadWithoutAHold) {
  std::string blanks = FIRST_FIXED;
  blanks.replace(0, 5, "57   ");
  blanks.replace(23, 4, "\t\r  ");
  const std::string lines[] = {FIRST_FIXED, SECOND_FIXED, blanks,
                               std::string(SECOND_FIXED).substr(0, 100)};
  for (const std::string &text : lines) {
    engine_reset(&contract_definition);
    run_options.input_type = INPUT_FIXED;
    memset(run_state.line, 0, sizeof run_state.line);
    memcpy(run_state.line, text.data(), text.size());
    run_state.line_length = (uint32_t)text.size();
    field_values_line(run_state.line, run_state.line_length, true);
    static FieldEnds ends;
    const uint32_t n = contract_definition.field_count;
    const uint32_t full = count_full_fields(run_state.line, run_state.line_length,
                                            contract_definition.fields, n, &ends);
    EXPECT_EQ(ends.count, full);
    std::vector<std::string> unheld;
    for (uint32_t i = 0; i < n; ++i) unheld.push_back(field_value(i));
    field_values_hold(&ends);
    for (uint32_t i = 0; i < n; ++i) {
      const FieldView v = field_view(i);
      EXPECT_EQ(std::string(v.value, v.length), unheld[i]) << text << " field " << i;
      EXPECT_EQ(v.value[v.length], '\0');
    }
    field_values_release();
  }
  // Fields out of order record no ends.
  FLD layout[2] = {};
  layout[0].start = 4, layout[0].length = 4;
  layout[1].start = 0, layout[1].length = 4;
  char line[LINE_BUFFER_SIZE + LINE_PAD] = "ABCDEFGH";
  static FieldEnds ends;
  EXPECT_EQ(count_full_fields(line, 8, layout, 2, &ends), 2u);
  EXPECT_EQ(ends.count, 0u);
}

// Fields wider than the block a short value is copied in, values longer
// than a held value may be, and a line that ends too close to its buffer's
// end for a block after it are held as they are read without a hold.
TEST(HeldValues, WideFixedFieldsAndLongLinesHeldAsReadWithoutAHold) {
  struct Case {
    std::vector<uint32_t> widths;
    char fill;
    uint32_t blanks;  // at the end of every field
  } cases[] = {{{3, 40, 5, 33, 2}, 'w', 0},
               {{3, 40, 5, 33, 2}, 'w', 2},
               {{8, 1500, 2}, 'x', 0},
               {{2, 4060, 20}, 'y', 1},
               {{2, 4060, 20}, 'y', 0}};
  for (const Case &c : cases) {
    std::vector<FLD> rows(c.widths.size());
    std::string text;
    for (size_t k = 0; k < rows.size(); ++k) {
      rows[k].start = (uint32_t)text.size();
      rows[k].length = c.widths[k];
      text += std::string(c.widths[k] - std::min(c.blanks, c.widths[k]), c.fill);
      text += std::string(std::min(c.blanks, c.widths[k]), ' ');
    }
    RecordDefinition def = contract_definition;
    def.fields = rows.data();
    def.field_count = (uint32_t)rows.size();
    engine_reset(&def);
    run_options.input_type = INPUT_FIXED;
    memset(run_state.line, 0, sizeof run_state.line);
    memcpy(run_state.line, text.data(), text.size());
    run_state.line_length = (uint32_t)text.size();
    field_values_line(run_state.line, run_state.line_length, true);
    static FieldEnds ends;
    EXPECT_EQ(count_full_fields(run_state.line, run_state.line_length, rows.data(), def.field_count,
                                &ends),
              def.field_count);
    std::vector<std::string> unheld;
    for (uint32_t i = 0; i < def.field_count; ++i) unheld.push_back(field_value(i));
    field_values_hold(&ends);
    for (uint32_t i = 0; i < def.field_count; ++i) {
      const FieldView v = field_view(i);
      EXPECT_EQ(std::string(v.value, v.length), unheld[i]) << text.size() << " field " << i;
      EXPECT_EQ(v.value[v.length], '\0');
    }
    field_values_release();
  }
  engine_reset(&contract_definition);
}
