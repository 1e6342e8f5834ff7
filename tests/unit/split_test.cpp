// Line splitting and field access over the contract layout (N = 32).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"
#include "person_rules.h"

namespace {

// A line and what its split must give. A count of -1 stands for a quoting error, and values is
// then left empty because no field is looked at.
struct SplitCase {
  const char *name;
  const char *line;
  int32_t count;
  std::vector<std::string> values;  // field_value of fields 0, 1, ...
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase; a failure then prints the line.
void PrintTo(const SplitCase &c, std::ostream *os) {
  *os << c.line;
}

class SplitComma : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitComma, FieldsAndValues) {
  const SplitCase &c = GetParam();
  engine_reset(&contract_definition);
  EXPECT_EQ(engine_load_line(c.line), c.count) << c.line;
  if (c.count < 0) return;
  for (size_t i = 0; i < c.values.size(); ++i)
    EXPECT_EQ(field_value((uint32_t)i), c.values[i]) << c.line << " field " << i;
}

// A closing quote goes when a comma follows it or when it ends the layout's last field. In "A","B"
// the second field is not the 32nd, so it keeps its quote and reads B". A quote toggles even
// inside an unquoted value: A"x,y",B has two fields, the first A"x,y. After a closing quote
// another character, a second quote included, makes the count -1. An empty line still counts as
// one empty field.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitComma,
    testing::Values(SplitCase{"Plain", "A,B,E", 3, {"A", "B", "E"}},
                    SplitCase{"QuotedLastWithoutItsQuote", "\"A\",\"B\"", 2, {"A", "B\""}},
                    SplitCase{"EmptyMiddle", "AB,,DE", 3, {"AB", "", "DE"}},
                    SplitCase{"CommaInQuotes", "\"A,B\",E", 2, {"A,B", "E"}},
                    SplitCase{"TextAfterClosingQuote", "\"AB\"E,F", -1, {}},
                    SplitCase{"DoubledQuote", "\"A\"\"B\",E", -1, {}},
                    SplitCase{"QuoteInsideUnquoted", "A\"x,y\",B", 2, {"A\"x,y", "B"}},
                    SplitCase{"EmptyLine", "", 1, {""}},
                    SplitCase{"QuotedEmpty", "\"A\",\"\",C", 3, {"A", "", "C"}}),
    [](const testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

TEST(SplitComma, StartsAndNulsInPlace) {
  engine_reset(&contract_definition);
  ASSERT_EQ(engine_load_line("A,B,E"), 3);
  EXPECT_EQ(contract_fields[0].start, 0u);
  EXPECT_EQ(contract_fields[1].start, 2u);
  EXPECT_EQ(contract_fields[2].start, 4u);
  // The explicit length of 5 makes the comparison go past the NULs that replaced the commas.
  EXPECT_EQ(std::string(run_state.line, 5), std::string("A\0B\0E", 5));
}

// The 31 numbers with their commas fill fields 0 to 30 and start field 31. Splitting ends there,
// so the two commas left in the text stay part of the value.
TEST(SplitComma, MoreThanNMinusOneCommasGoToTheLastField) {
  engine_reset(&contract_definition);
  std::string line;
  for (int i = 0; i < 31; ++i) line += std::to_string(i) + ",";
  line += "last,with,commas";
  EXPECT_EQ(engine_load_line(line.c_str()), 32);
  EXPECT_EQ(std::string(field_value(31)), "last,with,commas");
}

// Here the quoted value is the 32nd field, so its closing quote is cut, unlike that of a short
// line.
TEST(SplitComma, QuotedLastFieldLosesItsClosingQuote) {
  engine_reset(&contract_definition);
  std::string line;
  for (int i = 0; i < 31; ++i) line += "\"" + std::to_string(i) + "\",";
  line += "\"100.0\"";
  EXPECT_EQ(engine_load_line(line.c_str()), 32);
  EXPECT_EQ(std::string(field_value(0)), "0");
  EXPECT_EQ(std::string(field_value(31)), "100.0");
}

// A leading quote moves the start of field 0 to 1, and the starts outlive the line. Were it not
// set back to 0, the second line would give 7026.
TEST(SplitComma, UnquotedLineAfterQuotedLineStartsAtZero) {
  engine_reset(&contract_definition);
  engine_load_line("\"57026\",\"0001\"");
  engine_load_line("57026,0001");
  EXPECT_EQ(std::string(field_value(0)), "57026");
}

// A line in a buffer of its own (as a loader splits its lines) is split
// there, into the fields that the caller counts, whatever the running
// record's field count; the run's line buffer is left as it is.
TEST(SplitComma, ALineInItsOwnBufferIntoTheFieldsGiven) {
  engine_reset(&contract_definition);
  engine_load_line("57026,0001");
  static char own[LINE_BUFFER_SIZE + LINE_PAD];
  FLD layout[3] = {};
  FieldEnds ends{};
  // strcpy writes a single NUL, so the buffer is cleared before each line to leave nothing of the
  // one before behind it.
  memset(own, 0, sizeof own);
  strcpy(own, "\"AB\",C,D,\"E\"");
  // The quotes and commas put the starts at 1, 5 and 7. An end is the offset just past the value:
  // AB ends at 3, where its closing quote was, and C at 6, where its comma was.
  EXPECT_EQ(split_comma(own, layout, 3, 3, &ends), 3);
  EXPECT_EQ(std::string(own + layout[0].start), "AB");
  EXPECT_EQ(std::string(own + layout[1].start), "C");
  // The third field, the last, runs to the end and loses its closing quote.
  EXPECT_EQ(std::string(own + layout[2].start), "D,\"E");
  ASSERT_EQ(ends.count, 3u);
  EXPECT_EQ(ends.end[0], 3u);
  EXPECT_EQ(ends.end[1], 6u);
  memset(own, 0, sizeof own);
  strcpy(own, "AB\tC\tD");
  // With two fields only the first tab separates; the second stays in the value.
  split_tab(own, layout, 2);
  EXPECT_EQ(std::string(own + layout[1].start), "C\tD");
  memset(own, 0, sizeof own);
  strcpy(own, "AB C ");
  layout[0].start = 0, layout[0].length = 3;
  layout[1].start = 3, layout[1].length = 2;
  layout[2].start = 5, layout[2].length = 1;
  // The fields take bytes 0 to 2, 3 to 4 and 5. The line has 5 bytes, so the third field is not
  // full and the count is 2. The blanks at offsets 2 and 4 become NUL.
  EXPECT_EQ(count_full_fields(own, 5, layout, 3), 2u);
  EXPECT_EQ(std::string(own, 5), std::string("AB\0C\0", 5));
  // The literal is in two pieces because an octal escape takes up to three digits: written
  // together, \0 would swallow two zeros of 0001. The 11 bytes are 5 + 1 + 4 + 1.
  EXPECT_EQ(std::string(run_state.line, 11), std::string("57026\0"
                                                         "0001\0",
                                                         11));
  EXPECT_EQ(std::string(field_value(1)), "0001");
}

// Two tabs in a row enclose an empty field; they do not count as one separator.
TEST(SplitTab, FieldsAfterTabs) {
  engine_reset(&contract_definition);
  engine_load_line("57026\t0001\t\tX", INPUT_TAB);
  EXPECT_EQ(std::string(field_value(0)), "57026");
  EXPECT_EQ(std::string(field_value(1)), "0001");
  EXPECT_EQ(std::string(field_value(2)), "");
  EXPECT_EQ(std::string(field_value(3)), "X");
}

// The contract layout is 126 bytes long. One byte less leaves the last field short, and a field
// that is not full is not counted.
TEST(CountFullFields, FixedLengthContractLine) {
  engine_reset(&contract_definition);
  std::string line(126, 'A');
  EXPECT_EQ(engine_load_line(line.c_str(), INPUT_FIXED), 32);
  line.pop_back();
  EXPECT_EQ(engine_load_line(line.c_str(), INPUT_FIXED), 31);
}

TEST(CountFullFields, TrailingBlanksRemoved) {
  engine_reset(&contract_definition);
  std::string line = "57026AB  X";  // RECID, INSTID "AB  ", CAMPID "X"
  // Filling up to 126 bytes makes every field full, so field 4 is present but all blank and has to
  // read as empty.
  line += std::string(126 - line.size(), ' ');
  engine_load_line(line.c_str(), INPUT_FIXED);
  EXPECT_EQ(std::string(field_value(1)), "AB");
  EXPECT_EQ(std::string(field_text(1)), "AB");
  EXPECT_EQ(std::string(field_value(4)), "");
}

// INSTID is four characters wide. field_value runs to the separator whatever the width, while
// field_text and field_number stop at the width: 0300000 is read as 0300, which gives 300, not
// 300000. An empty field gives 0 and an empty text.
TEST(FieldAccess, SeparatedValueLongerThanItsLength) {
  engine_reset(&contract_definition);
  engine_load_line("57026,ABCDEFG,X");
  EXPECT_EQ(std::string(field_value(1)), "ABCDEFG");
  EXPECT_EQ(std::string(field_text(1)), "ABCD");
  engine_load_line("57026,0300000,X");
  EXPECT_EQ(field_number(1), 300);
  engine_load_line("57026,,X");
  EXPECT_EQ(field_number(1), 0);
  EXPECT_EQ(std::string(field_text(1)), "");
}

TEST(FieldAccess, NumberAndSubstring) {
  engine_reset(&contract_definition);
  std::string line = "57026,0001,1,0A12345,0300000";
  engine_load_line(line.c_str());
  // The offset counts from 0: four characters from offset 2 of 0A12345 are 1234.
  EXPECT_EQ(std::string(field_substring(3, 2, 4)), "1234");
  EXPECT_EQ(field_number(2), 1);
  EXPECT_EQ(field_number(4), 300000);
}

// Reading stops at the first character that is no digit, after an optional blank or sign. The
// colon and the slash are the neighbours of 9 and 0 in ASCII, so they catch a digit test that is
// off by one at either end.
TEST(FieldAccess, EightCharacterNumbersReadAsAtolReadsThem) {
  const struct {
    const char *value;
    int32_t expected;
  } cases[] = {
      {"20070731", 20070731}, {"99991231", 99991231}, {"00000000", 0},       {"2007073A", 2007073},
      {"2007:731", 2007},     {"2007/07/", 2007},     {" 2007073", 2007073}, {"-2007073", -2007073},
      {"+2007073", 2007073},  {"X9991231", 0},
  };
  for (const auto &c : cases) {
    engine_reset(&contract_definition);
    std::string line;
    for (uint32_t i = 0; i < 32; ++i) line += std::string(i ? "," : "") + (i == 22 ? c.value : "");
    engine_load_line(line.c_str());
    EXPECT_EQ(field_number(22), c.expected) << c.value;
    field_values_hold();
    // The number must be the same between field_values_hold and field_values_release as before;
    // the release comes before the next case loads another line.
    EXPECT_EQ(field_number(22), c.expected) << c.value << " (held)";
    field_values_release();
  }
}

// The count from a plan of the layout cuts the same blanks, records the same
// ends and gives the same count as the count field by field: on both
// programs' layouts with blanks of every kind at the ends of fields, all
// blank fields, lines shorter than the whole (where the plan hands over),
// and on layouts that take no plan.
TEST(CountFullFields, PlannedAsFieldByField) {
  // A comma split of an earlier test records its starts in the layouts: the
  // fixed-length starts again.
  engine_reset(&person_definition);
  engine_reset(&contract_definition);
  // The rows are copies, taken after both resets, so they have the fixed-length starts.
  struct Layout {
    const char *name;
    std::vector<FLD> rows;
  };
  std::vector<Layout> layouts = {
      {"contract",
       {contract_definition.fields, contract_definition.fields + contract_definition.field_count}},
      {"person",
       {person_definition.fields, person_definition.fields + person_definition.field_count}}};
  // In gap, bytes 3 and 4 belong to no field. In unordered, the second field lies before the
  // first, the one layout here for which the plan's count must be 0. In empty first, the first
  // field has no width.
  FLD gap[3] = {}, unordered[2] = {}, empty_first[2] = {};
  gap[0].length = 3, gap[1].start = 5, gap[1].length = 2, gap[2].start = 7, gap[2].length = 4;
  unordered[0].start = 4, unordered[0].length = 4, unordered[1].length = 4;
  empty_first[1].length = 3;
  layouts.push_back({"gap", {gap, gap + 3}});
  layouts.push_back({"unordered", {unordered, unordered + 2}});
  layouts.push_back({"empty first", {empty_first, empty_first + 2}});
  const char blank_kinds[] = " \t\r\n\v\f";
  uint32_t seed = 7;
  // A small generator with a fixed seed, so each run tests the same lines. The upper half of the
  // state is used because the low bits of such a generator repeat quickly. below must not be 0,
  // hence the + 1 where a width or length is passed.
  const auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  static char planned_line[LINE_BUFFER_SIZE + LINE_PAD], plain_line[LINE_BUFFER_SIZE + LINE_PAD];
  static FieldEnds planned_ends, plain_ends;
  for (Layout &layout : layouts) {
    FLD *const rows = layout.rows.data();
    const uint32_t n = (uint32_t)layout.rows.size();
    static FixedPlan plan;
    plan_fixed_fields(&plan, rows, n);
    EXPECT_EQ(plan.count, std::string(layout.name) == "unordered" ? 0u : n) << layout.name;
    const uint32_t whole = (uint32_t)whole_line_length(rows, n);
    for (uint32_t round = 0; round < 200; ++round) {
      std::string text(whole + next(3), 'a');
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t width = rows[k].length, start = rows[k].start;
        // About one field in four is chosen, and it gets from no blanks up to its full width of
        // them, which makes it all blank.
        const uint32_t blanks = width == 0 ? 0 : next(4) == 0 ? next(width + 1) : 0;
        for (uint32_t b = 0; b < blanks; ++b)
          text[start + width - 1 - b] = blank_kinds[next(sizeof blank_kinds - 1)];
      }
      // Every fourth line is cut to a random length from 0 to the whole, so that some lines end
      // inside a field or between two.
      if (round % 4 == 3) text.resize(next(whole + 1));
      const uint32_t length = (uint32_t)text.size();
      memset(planned_line, 0, sizeof planned_line);
      memcpy(planned_line, text.data(), length);
      memcpy(plain_line, planned_line, sizeof plain_line);
      // 99 is more than the fields of the contract layout, so a count that only one of the two
      // functions sets shows up as a difference.
      planned_ends.count = plain_ends.count = 99;
      const std::string where = std::string(layout.name) + " round " + std::to_string(round);
      // Both functions write NULs into the line, so each works on a copy of its own.
      const uint32_t plain = count_full_fields(plain_line, length, rows, n, &plain_ends);
      ASSERT_EQ(count_full_fields_planned(plan, planned_line, length, rows, n, &planned_ends),
                plain)
          << where;
      // The whole buffers are compared, pad included, so a byte changed beyond the line is noticed
      // too.
      ASSERT_EQ(memcmp(planned_line, plain_line, sizeof plain_line), 0) << where;
      ASSERT_EQ(planned_ends.count, plain_ends.count) << where;
      // Ends past the count may be left over from earlier rounds, since the arrays are static, and
      // are not compared.
      for (uint32_t k = 0; k < plain_ends.count; ++k)
        ASSERT_EQ(planned_ends.end[k], plain_ends.end[k]) << where << " field " << k;
    }
  }
}

TEST(FieldAccess, FindField) {
  engine_reset(&contract_definition);
  EXPECT_EQ(find_field("RECID"), 0u);
  EXPECT_EQ(find_field("STAFFID"), 3u);
  EXPECT_EQ(find_field("CCPROP3"), 31u);
  EXPECT_EQ(find_field("recid"), 0u);
  // An unknown name gives 0, the same as RECID, so a result of 0 alone does not tell that the
  // field was found.
  EXPECT_EQ(find_field("NOSUCH"), 0u);
  EXPECT_EQ(default_applies(0), 1);
  EXPECT_EQ(default_applies(5), 0);
}

}  // namespace
