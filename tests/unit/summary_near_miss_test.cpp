// The summary's advice on a failing value: the allowed code it was most
// likely meant to be, only when one code is the nearest, and never a guess
// at a staff identifier's check character.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "explain.h"

namespace {

ValidEntries entries;
RuleMeta meta;

// Tables read from text, as from the files beside a report.
void read_tables(const char *valid_entries, const char *rule_meta) {
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs(valid_entries, f);
  rewind(f);
  ASSERT_TRUE(read_valid_entries(f, &entries));
  fclose(f);
  f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs(rule_meta, f);
  rewind(f);
  char message[200] = "";
  ASSERT_TRUE(read_rule_meta(f, &meta, message, sizeof message)) << message;
  fclose(f);
}

class NearMissTest : public testing::Test {
 protected:
  void SetUp() override {
    // Out of order and quoted in places, as an edited file may be.
    read_tables(
        "INSTID,0145,Institution 0145\n"
        "\"INSTID\",\"0144\",\"Institution 0144\"\n"
        "INSTID,0014,Institution 0014\n"
        "GENDER,M,Male\nGENDER,F,Female\n"
        "GRADE,AB,Grade AB\nGRADE,AC,Grade AC\nGRADE,XY,\n"
        "STAFFID,0911446623371,a staff identifier listed by mistake\n",
        "# rule metadata\nrule,field,name,severity,countries,list\n"
        "30944,2,INSTID,error,,INSTID\n30895,5,GENDER,error,,GENDER\n"
        "30965,11,GRADE,error,124,GRADE\n30949,4,STAFFID,error,,STAFFID\n"
        "31022,17,SALREF,warning,,\n");
  }
};

std::string advice(uint32_t rule, const char *field, const char *value) {
  char text[300];
  value_advice(&entries, &meta, rule, field, value, text, sizeof text);
  return text;
}

TEST_F(NearMissTest, NamesOnlyTheOneNearestCode) {
  struct Case {
    uint32_t rule;
    const char *field, *value, *expected;
  };
  const Case cases[] = {
      {30944, "INSTID", "144", "did you mean 0144 (Institution 0144)?"},     // leading zero lost
      {30944, "INSTID", " 0144 ", "did you mean 0144 (Institution 0144)?"},  // blanks around it
      {30895, "GENDER", "m", "did you mean M (Male)?"},                      // letter case
      {30944, "INSTID", "0x44", "did you mean 0144 (Institution 0144)?"},    // one changed
      {30944, "INSTID", "01444", "did you mean 0144 (Institution 0144)?"},   // one added
      {30944, "INSTID", "044", "did you mean 0144 (Institution 0144)?"},     // one left out
      // 0014 with its zeros back, although 144 is also one edit from it.
      {30944, "INSTID", "14", "did you mean 0014 (Institution 0014)?"},
      {30965, "GRADE", "xy", "did you mean XY?"},  // a code without a description
      {30944, "INSTID", "0146", ""},               // one edit from 0144 and from 0145
      {30965, "GRADE", "AD", ""},                  // one edit from AB and from AC
      {30895, "GENDER", "X", ""},                  // one character is near every code
      {30944, "INSTID", "0144", ""},               // allowed: nothing was missed
      {30944, "INSTID", "", ""},
      {31022, "SALREF", "144", ""},  // no list
      // A check character is never guessed, even from a list.
      {30949, "STAFFID", "0911446623372", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(advice(c.rule, c.field, c.value), c.expected) << c.field << " <" << c.value << ">";
}

TEST_F(NearMissTest, TwelveCharacterStaffIdentifierLacksItsCheckCharacter) {
  EXPECT_EQ(advice(30949, "STAFFID", "091144662337"),
            "this staff identifier has 12 characters: the 13th, its check character, is missing");
  EXPECT_EQ(advice(30949, "STAFFID", "XX1144060517"), advice(30949, "STAFFID", "091144662337"));
  EXPECT_EQ(advice(30949, "STAFFID", "09114466233"), "");
  EXPECT_EQ(advice(30949, "STAFFID", "09114466233A"), "");
}

TEST(RuleMetaFile, RefusesWhatIsNotOne) {
  const char *const bad[] = {
      "rule,field,name\n30944,2,INSTID\n",                                  // another header
      "rule,field,name,severity,countries,list\n30944,2,INSTID,fatal,,\n",  // severity
      "rule,field,name,severity,countries,list\nX,2,INSTID,error,,\n",      // rule number
      "",
  };
  for (const char *text : bad) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    rewind(f);
    char message[200] = "";
    EXPECT_FALSE(read_rule_meta(f, &meta, message, sizeof message)) << text;
    EXPECT_NE(message[0], '\0') << text;
    fclose(f);
  }
}

}  // namespace
