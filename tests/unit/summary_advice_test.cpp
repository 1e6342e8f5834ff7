// The summary's advice on a failing value (the allowed code it was most
// likely meant to be, only when one code is the nearest, and never a guess
// at a staff identifier's check character) and the damage it names for a
// whole file from its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

class Explain : public testing::Test {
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

TEST_F(Explain, NamesOnlyTheOneNearestCode) {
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

TEST_F(Explain, TwelveCharacterStaffIdentifierLacksItsCheckCharacter) {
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

namespace {

// The findings of a scan of the failures, "kind: text" a line.
struct Failure {
  unsigned long line;
  uint32_t rule;
  const char *field, *value;
};

std::string findings(const std::vector<Failure> &failures, unsigned long records) {
  static DamageScan scan;
  damage_start(&scan, &entries, &meta);
  for (const Failure &f : failures) damage_failure(&scan, f.line, f.rule, f.field, f.value);
  damage_finish(&scan, records);
  std::string text;
  for (int i = 0; i < scan.finding_count; ++i)
    text += std::string(scan.findings[i].id) + ": " + scan.findings[i].text + "\n";
  return text;
}

TEST_F(Explain, DatesInAnotherFormAreReadDayFirst) {
  const struct {
    const char *value, *fix;  // "" when it is no date
  } cases[] = {
      {"31/07/2007", "20070731"},
      {"1/7/2007", "20070701"},
      {"31-07-2007", "20070731"},
      {"31.07.2007", "20070731"},
      {"2007-07-31", "20070731"},
      {"07/31/2007", "20070731"},
      {"13/13/2007", ""},
      {"20070731", ""},
      {"31/07/07", ""},
      {"31/07-2007", ""},
      {"", ""},
  };
  for (const auto &c : cases) {
    const std::string found = findings({{4, 30985, "STARTCON", c.value}}, 10);
    if (c.fix[0] == '\0')
      EXPECT_EQ(found, "") << c.value;
    else
      EXPECT_NE(found.find(std::string("date-form: 1 record holds dates in another form than "
                                       "YYYYMMDD (STARTCON ") +
                           c.value + ": " + c.fix + ")"),
                std::string::npos)
          << c.value << ": " << found;
  }
}

TEST_F(Explain, EveryRecordFailingTheSameRulesNamesItsLikelyCause) {
  // The country's rule in every record, the record code in every record, a
  // rule of neither kind in every record, and one record that passes.
  const std::vector<Failure> country = {
      {1, 30965, "GRADE", "Q"}, {2, 30965, "GRADE", "Q"}, {3, 30965, "GRADE", "Q"}};
  const std::vector<Failure> program = {{1, 30941, "RECID", "57026"},
                                        {1, 30965, "GRADE", "Q"},
                                        {2, 30941, "RECID", "57026"},
                                        {3, 30941, "RECID", "57026"}};
  const std::vector<Failure> other = {
      {1, 31022, "SALREF", "1"}, {2, 31022, "SALREF", "1"}, {3, 31022, "SALREF", "1"}};
  EXPECT_NE(findings(country, 3)
                .find("same-rules: Every one of the 3 records fails the same 1 "
                      "rule (030965 GRADE): one cause for the whole file, most "
                      "likely the wrong program for the file or the wrong "
                      "country. These rules depend on the country"),
            std::string::npos);
  EXPECT_NE(findings(program, 3)
                .find("(030941 RECID): one cause for the whole file, most likely "
                      "the wrong program for the file or the wrong country. The "
                      "record code fails in every record"),
            std::string::npos);
  EXPECT_NE(findings(other, 3).find("Check that the file was checked by the program of its "
                                    "records"),
            std::string::npos);
  EXPECT_EQ(findings(country, 4), "");  // a record without the failure
  EXPECT_EQ(findings({{1, 30965, "GRADE", "Q"}, {2, 30965, "GRADE", "Q"}}, 2), "");
}

}  // namespace

namespace {

TEST(ValidEntriesFile, ReadsEachLineAsTheValidatorsSplitIt) {
  const std::string long_text(2000, 'x');
  const std::string text =
      "GENDER,M,Male\r\n"                     // Windows line end
      "\"GENDER\",\"F\",\"Female, adult\"\n"  // quotes, a comma inside
      "GENDER,\"X\"\"\",quote doubled\n"
      "GENDER,U\n"  // no description: the validators keep its line end in the code
      "GENDER,L," +
      long_text +
      "\n"  // cut, and the next line still read
      "Abbrev,Code,Desc\n"
      "GENDER,ABCDEFGHIJKLMNOPQRSTUVWXYZ,longer than any field\n"
      "GENDER,1";  // nor here, but without a line end the code is 1
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  rewind(f);
  ASSERT_TRUE(read_valid_entries(f, &entries));
  fclose(f);
  const EntryList *gender = find_code_list(&entries, "GENDER");
  ASSERT_NE(gender, nullptr);
  std::string read;
  for (int i = gender->first; i < gender->first + gender->count; ++i)
    read += std::string(entries.entries[i].code) + "=" +
            std::string(entries.entries[i].text).substr(0, 13) + ";";
  EXPECT_EQ(read, "1=;F=Female, adult;L=xxxxxxxxxxxxx;M=Male;X\"=quote doubled;");
  EXPECT_EQ(strlen(find_code(&entries, gender, "L")->text), CODE_TEXT_MAX);
  EXPECT_EQ(find_code(&entries, gender, "Q"), nullptr);
  EXPECT_NE(find_code_list(&entries, "Abbrev"), nullptr);  // names no rule's list
}

}  // namespace

// What the page shows of a long text under the rule's text.
TEST(LongTextRest, ShowsOnlyWhatTheLongTextAdds) {
  struct Case {
    const char *text, *long_text, *rest;
  } cases[] = {
      {"This field must contain a valid code.",
       "This field must contain a valid code. Give all four digits.", "Give all four digits."},
      // The long text goes on where the text has its full stop.
      {"This field must contain a valid character A-Z, 1-9.",
       "This field must contain a valid character A-Z, 1-9: a single letter or digit.",
       "a single letter or digit."},
      {"If SALREF<>XXXXXXX then this field must be XXX",
       "If SALREF<>XXXXXXX then this field must be XXX. Either a point or a salary.",
       "Either a point or a salary."},
      {"This field must contain a valid code.", "This field must contain a valid code.", ""},
      // Not the same word: the whole long text.
      {"If TERMS=3 then this field must be 1", "If TERMS=3 then this field must be 10 or 11.",
       "If TERMS=3 then this field must be 10 or 11."},
      {"Another text", "A long text of its own.", "A long text of its own."},
      {"", "A long text.", "A long text."},
  };
  for (const Case &c : cases) EXPECT_STREQ(long_text_rest(c.text, c.long_text), c.rest) << c.text;
}
