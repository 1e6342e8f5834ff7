// The generic field checks, case tables per check over the contract layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"
#include "refdata/refdata.h"

namespace {

using namespace contract;

// A comma-separated contract line whose field `index` holds `value` (every
// other field empty); the field becomes the current field.
void load_value(uint32_t index, const std::string &value) {
  // The reset comes first and the current field is set last, because checks such as
  // printable_up_to and identifier_check_digit take no field number and work on the current one.
  engine_reset(&contract_definition);
  std::string line;
  for (uint32_t i = 0; i < 32; ++i) line += (i ? "," : "") + (i == index ? value : "");
  ASSERT_EQ(engine_load_line(line.c_str()), 32) << line;
  validated_field = index;
}

struct NumericCase {
  uint32_t field, low, high;
  const char *value;
  bool expected;
};

// A value must fill the field's declared width with digits and lie within the limits, the upper
// one included: for SPOINT with 3 to 9, "009" passes, while "7" fails for its length although the
// number is in range.
TEST(Checks, NumericInRange) {
  // "\xb4" is the character 4 with 0x80 added; it must not be taken for a digit.
  const NumericCase cases[] = {
      {SPOINT, 3, 9, "007", true},
      {SPOINT, 3, 9, "7", false},
      {SPOINT, 3, 9, "010", false},
      {SPOINT, 3, 9, "0 7", false},
      {SPOINT, 3, 9, "+07", false},
      {SPOINT, 3, 9, "", false},
      {SPOINT, 3, 9, "002", false},
      {SPOINT, 3, 9, "009", true},
      {SPOINT, 3, 9, "0071", false},
      {SALREF, 0, 9999999, "0300000", true},
      {SALREF, 0, 9999999, "030000A", false},
      {SALREF, 0, 9999999, "9999999", true},
      {MOEMP, 1, 4, "4", true},
      {MOEMP, 1, 4, "\xb4", false},
  };
  for (const NumericCase &c : cases) {
    load_value(c.field, c.value);
    EXPECT_EQ(numeric_in_range(c.field, c.low, c.high), c.expected)
        << "field " << c.field << " value '" << c.value << "'";
  }
}

TEST(Checks, FieldIsOneOfComparesWholeValues) {
  static constexpr CodeList codes = code_list("X", "2B", "XXXX", "1234567");
  const struct {
    const char *value;
    bool expected;
  } cases[] = {
      {"X", true},    {"XX", false}, {"XXXX", true},    {"2B", true},        {"2", false},
      {"2B ", false}, {"", false},   {"1234567", true}, {"12345678", false}, {"123456", false},
  };
  for (const auto &c : cases) {
    load_value(CONTID, c.value);
    EXPECT_EQ(field_is_one_of(CONTID, codes), c.expected) << "'" << c.value << "'";
  }
}

// A held value is read as a word with the characters after it (the next
// field's) left out.
TEST(Checks, HeldValuesComparedWithoutTheCharactersAfterThem) {
  static constexpr CodeList codes = code_list("2", "2B", "XX");
  // The next field is chosen to complete a code if it were read too: "2" before "B" would become
  // the listed "2B", and "0" before "1" the listed "01". "0101" begins with a listed code and must
  // not pass for it.
  const struct {
    const char *grade, *next;
    bool in_list, one_of;
  } cases[] = {
      {"2", "B", false, true},    {"2B", "X", true, true},        {"X", "X", false, false},
      {"XX", "XX", false, true},  {"01", "1", true, false},       {"0", "1", false, false},
      {"0101", "", false, false}, {"12345678", "9", true, false},
  };
  for (const auto &c : cases) {
    engine_reset(&contract_definition);
    // The codes go into the definition itself, since field_in_own_list is given only a field
    // number and must find the list through it. The index is built once the last code is in.
    ValidEntryList *list = &contract_definition.fields[GRADE].valid_entries;
    for (const char *code : {"01", "2B", "12345678"}) add_valid_entry(list, code, store_settings());
    build_entry_index(list);
    std::string line;
    for (uint32_t i = 0; i < 32; ++i)
      line += std::string(i ? "," : "") + (i == GRADE ? c.grade : i == GRADE + 1 ? c.next : "");
    ASSERT_EQ(engine_load_line(line.c_str()), 32);
    field_values_hold();
    EXPECT_EQ(field_in_own_list(GRADE), c.in_list) << c.grade;
    EXPECT_EQ(field_is_one_of(GRADE, codes), c.one_of) << c.grade;
    field_values_release();
    EXPECT_EQ(field_in_own_list(GRADE), c.in_list) << c.grade << " (not held)";
    EXPECT_EQ(field_is_one_of(GRADE, codes), c.one_of) << c.grade << " (not held)";
  }
}

TEST(Checks, NumericInRangeOnALongerFieldSaturatesInsteadOfWrapping) {
  // CONTID is 20 wide: 4294967296 (2^32) padded to 20 digits must not wrap to 0.
  load_value(CONTID, "00000000004294967296");
  // These limits are the widest a uint32_t allows, so a wrapped 0 would pass, and so would a value
  // clamped to UINT32_MAX. The overflow must stay distinct from 4294967295, which is accepted
  // below.
  EXPECT_FALSE(numeric_in_range(CONTID, 0, UINT32_MAX));
  load_value(CONTID, "00000000004294967295");
  EXPECT_TRUE(numeric_in_range(CONTID, 0, UINT32_MAX));
}

// A zeroed list holds nothing, not even the empty string; "" is found only after it has been added
// as an entry of its own.
TEST(Checks, ListContainsIsExactEquality) {
  engine_reset(&contract_definition);
  ValidEntryList list{};
  for (const char *text : {"01", "1", "010", "01 ", "", "abc"})
    EXPECT_FALSE(list_contains(&list, text));
  add_valid_entry(&list, "01", store_settings());
  add_valid_entry(&list, "02", store_settings());
  const struct {
    const char *text;
    bool expected;
  } cases[] = {{"01", true},   {"02", true}, {"1", false}, {"010", false},
               {"01 ", false}, {"0", false}, {"", false},  {"03", false}};
  for (const auto &c : cases) EXPECT_EQ(list_contains(&list, c.text), c.expected) << c.text;
  add_valid_entry(&list, "", store_settings());
  EXPECT_TRUE(list_contains(&list, ""));
}

struct TextCase {
  uint32_t limit;  // maximum length, or minimum in tenths
  const char *value;
  bool expected;
};

// The blank and 0x7f still pass, 0x1f and 0x80 do not, and an empty value is refused. The
// 21-character value fails although CONTID is 20 wide, so the check must notice the excess.
TEST(Checks, PrintableUpTo) {
  const TextCase cases[] = {
      {20, "ABCDEFGHIJKLMNOPQRST", true},
      {20, "ABCDEFGHIJKLMNOPQRSTU", false},
      {20, "", false},
      {20, "a~b", true},
      {20, "a\x7f", true},
      {20, "a\x80", false},
      {20, "\xff", false},
      {20, "a\x1f", false},
      {1, "A", true},
      {1, "AB", false},
      {1, " ", true},
  };
  for (const TextCase &c : cases) {
    load_value(CONTID, c.value);
    EXPECT_EQ(printable_up_to(c.limit), c.expected) << "max " << c.limit << " '" << c.value << "'";
  }
}

// The form is three digits, a point and one digit, up to 100.0. The limit counts tenths: with 500
// the minimum is 50.0, so "049.9" (499 tenths) fails and "050.0" passes.
TEST(Checks, DecimalPercentage) {
  const TextCase cases[] = {
      {1, "000.0", false},  {1, "000.1", true},   {1, "100.0", true},  {1, "100.1", false},
      {1, "999.9", false},  {1, "0001.0", false}, {0, "000.0", true},  {0, "099.5", true},
      {0, "99.5", false},   {0, "99.50", false},  {0, "099,5", false}, {0, "XXXXX", false},
      {0, "", false},       {0, "05.05", false},  {0, " 99.5", false}, {500, "049.9", false},
      {500, "050.0", true},
  };
  for (const TextCase &c : cases) {
    load_value(CONFTE, c.value);
    EXPECT_EQ(decimal_percentage(c.limit), c.expected)
        << "min " << c.limit << " '" << c.value << "'";
  }
}

struct ValueCase {
  const char *value;
  bool expected;
};

// For "1234567890128" the weights 1, 3, 7, 9 repeated over the first 12 digits give 64 + 144 + 34
// = 242, and its last digit 2 asks for 10 - 2 = 8. For "XX10010000011" the sum is 7 + 3 + 9 = 19,
// so the check digit is 1.
TEST(Checks, IdentifierCheckDigit) {
  const ValueCase cases[] = {
      {"1234567890128", true},
      {"1234567890127", false},
      {"XX10010000011", true},
      {"0000000000000", true},
      {"123456789012", false},
      {"12X4567890128", false},
      {"xx10010000011", false},
      {"X010010000011", true},
      {"0X10010000011", true},
      {"X010010000012", false},
      {"123456789012 ", false},
      {"", false},
      {"123456789012X", false},
      // A longer value is cut to the declared 13 characters, not refused.
      {"12345678901289", true},
  };
  for (const ValueCase &c : cases) {
    load_value(STAFFID, c.value);
    EXPECT_EQ(identifier_check_digit(), c.expected) << "'" << c.value << "'";
  }
}

// Every character of valid identifiers replaced in turn by the characters
// next to the digits, an X, a blank and a NUL, and every length from 11 to
// 15, held and not held, against the rule as written: 13 digits (an X as the
// first or second counts 0), the weights 1, 3, 7, 9 over the first 12, and
// the last the ten's complement of their sum's last digit.
TEST(Checks, IdentifierCheckDigitAgainstTheRuleAsWritten) {
  const auto as_written = [](const std::string &id) {
    const std::string text = id.substr(0, 13);
    if (text.size() != 13) return false;
    const uint32_t weights[4] = {1, 3, 7, 9};
    uint32_t sum = 0;
    for (uint32_t k = 0; k < 13; ++k) {
      const char c = text[k];
      // An X in the first two places is skipped and so adds 0; further on it reaches the digit
      // test and refuses the identifier.
      if (k < 2 && c == 'X') continue;
      if (c < '0' || c > '9') return false;
      if (k < 12) sum += (uint32_t)(c - '0') * weights[k % 4];
    }
    // The outer % 10 turns 10 into 0 when the sum ends in 0. text[12] is a digit here, as the loop
    // returned on anything else.
    return (uint32_t)(text[12] - '0') == (10 - sum % 10) % 10;
  };
  std::vector<std::string> ids;
  for (const char *valid : {"1234567890128", "XX10010000011", "9999999999994", "X010010000011"}) {
    const std::string id = valid;
    ids.push_back(id);
    // Lengths 14 and 15 take in the appended "55" and are judged by their first 13 characters; 11
    // and 12 are too short.
    for (size_t n = 11; n <= 15; ++n) ids.push_back((id + "55").substr(0, n));
    for (size_t k = 0; k < id.size(); ++k)
      for (char c : {'/', ':', 'X', 'x', ' ', '0', '9', '\0'}) {
        std::string changed = id;
        changed[k] = c;
        // The line is loaded through c_str(), so a NUL would end it. Cutting the identifier there
        // gives as_written the same text; at k = 0 it becomes empty. Without a NUL, find returns
        // npos and the string stays whole.
        ids.push_back(changed.substr(0, changed.find('\0')));
      }
  }
  for (const std::string &id : ids) {
    load_value(STAFFID, id);
    EXPECT_EQ(identifier_check_digit(), as_written(id)) << "'" << id << "'";
    field_values_hold();
    EXPECT_EQ(identifier_check_digit(), as_written(id)) << "'" << id << "' held";
    field_values_release();
  }
}

// The same value passes under STAFFID, so only the declared width can cause the refusal.
TEST(Checks, IdentifierCheckDigitRefusesOtherDeclaredLengths) {
  load_value(CONTID, "1234567890128");  // CONTID is declared 20 wide
  EXPECT_FALSE(identifier_check_digit());
}

struct PatternCase {
  const char *pattern, *value;
  bool expected;
};

// In these patterns n stands for a digit, C for a letter of either case, A for a letter or digit,
// w for white space, and ? makes the separator after it literal. A pattern must cover the whole
// value; a bare / or a lower-case a does not match even itself.
TEST(Checks, MatchesPattern) {
  // "\xc1", "\xe9", "\xb2" and "\xa0" are A, i, 2 and the blank with 0x80 added; they must not be
  // classed like those.
  const PatternCase cases[] = {
      {"nn?/nn?/nnnn", "31/07/2007", true},
      {"nn?/nn?/nnnn", "31-07-2007", false},
      {"nn?/nn?/nnnn", "1/7/2007", false},
      {"n?/n?/nnnn", "1/7/2007", true},
      {"n?/n?/nnnn", "01/7/2007", false},
      {"n/n/nnnn", "1/7/2007", false},
      {"Cnn", "I04", true},
      {"Cnn", "F51", true},
      {"Cnn", "104", false},
      {"Cnn", "i04", true},
      {"AAAAAAAAAAAAA", "ABCDEFGHIJ123", true},
      {"AAAAAAAAAAAAA", "ABCDEFGHIJ12", false},
      {"AAAAAAAAAAAAA", "ABCDEFGHIJ12-", false},
      {"nnnnnnnn", "20070731", true},
      {"nnnnnnnn", "2007073", false},
      {"", "", true},
      {"", "a", false},
      {"n", "", false},
      {"nwn", "1 2", true},
      {"nwn", "1\t2", true},
      {"nwn", "1x2", false},
      {"?-", "-", true},
      {"??", "?", false},
      {"N", "1", false},
      {"c", "a", false},
      {"a", "a", false},
      {"A", "\xc1", false},
      {"C", "\xe9", false},
      {"n", "\xb2", false},
      {"w", "\xa0", false},
  };
  for (const PatternCase &c : cases)
    EXPECT_EQ(matches_pattern(c.pattern, c.value), c.expected)
        << "pattern '" << c.pattern << "' value '" << c.value << "'";
}

TEST(Checks, InstitutionCodeKnown) {
  const ValueCase cases[] = {{"1001", true},  {"1002", true},  {"1209", true},  {"3001", true},
                             {"1005", false}, {"1093", false}, {"1130", false}, {"1166", false},
                             {"1210", false}, {"0001", false}, {"100", false},  {"10011", false},
                             {"", false},     {"1000", false}, {"3002", false}};
  for (const ValueCase &c : cases)
    EXPECT_EQ(institution_code_known(c.value), c.expected) << c.value;
  int known = 0;
  char text[8];
  // Each four-digit code is tried, so an entry lost or added changes the count even where the
  // cases above do not name it.
  for (int code = 0; code <= 9999; ++code) {
    snprintf(text, sizeof text, "%04d", code);
    known += institution_code_known(text);
  }
  EXPECT_EQ(known, 206);  // 207 rows, "1001" twice
}

}  // namespace
