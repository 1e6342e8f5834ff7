// The person rule set: each case changes a few fields of one valid record,
// sets switches and names the rule that a field's handler must report.
#include "person_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "valid_records.h"

using namespace person;

namespace {

// A person record that passes every rule with no country switch.
const char *const *const BASELINE = person_valid_record;

// A replacement for one field, as raw text before any padding. The pointer is kept and not copied,
// so the text must outlive the change; the cases use string literals.
struct Change {
  Field field;
  const char *value;
};

// The field whose handler is called need not be the one changed: setting NATID2 to W and calling
// the handler of NATID1 checks a rule that ties the two together. With no changes the baseline
// itself is tested.
struct RuleCase {
  std::vector<Change> changes;
  std::vector<const char *> switches;  // as on the command line
  Field field;                         // whose handler is called
  uint32_t expected;                   // 0: the field passes
};

// The baseline's smallest code lists and the codes the cases use besides.
void add_codes() {
  // The list is static because this function runs before each handler call, while the baseline's
  // codes stay the same and need working out only once.
  static const std::vector<ListEntry> minimal =
      minimal_valid_entries(person_definition, person_valid_record);
  for (const ListEntry &e : minimal)
    for (uint32_t i = 0; i < FIELD_COUNT; ++i)
      if (e.list == person_fields[i].name) engine_add_code(i, e.code.c_str());
  // Codes such as Q or 77, which cases use as unlisted, must stay out of these lists. NATION 5826
  // is in on purpose: its case still expects 30899, which shows that the code is refused even when
  // listed. UOA needs the bare 25 so that 25A can pass as a listed number and a letter.
  const struct {
    Field field;
    std::vector<const char *> codes;
  } lists[] = {
      {GENDER, {"2"}},
      {NATION, {"5826", "1000"}},
      {ETHNIC, {"13", "14"}},
      {NATID1, {"R", "U", "W", "B"}},
      {NATID2, {"W", "B"}},
      {PREVEMP, {"02", "21", "99", "XX"}},
      {HQHELD, {"99", "XX"}},
      {ABLWELSH, {"1"}},
      {LEDEST, {"01", "15", "16", "20", "22", "31", "99"}},
      {RESACT, {"1", "2"}},
      {UOA, {"25"}},
  };
  for (const auto &list : lists)
    for (const char *code : list.codes) engine_add_code(list.field, code);
  // These codes go into a list of their own, which is filled directly and not through a field
  // index.
  add_valid_entry(&klem_codes, "F300", store_settings());
  add_valid_entry(&klem_codes, "F100", store_settings());
}

// Builds the input line in the layout asked for. Separated values are written without quotes, so a
// case's value must not contain the separator. No line end is added.
std::string record_line(const std::vector<Change> &changes, uint32_t input_type) {
  const char *values[FIELD_COUNT];
  for (uint32_t i = 0; i < FIELD_COUNT; ++i) values[i] = BASELINE[i];
  // Changes are applied in order, so a second change to the same field would replace the first.
  for (const Change &c : changes) values[c.field] = c.value;
  std::string line;
  for (uint32_t i = 0; i < FIELD_COUNT; ++i) {
    if (input_type == INPUT_FIXED) {
      line += values[i];
      // Fixed fields are filled up with blanks to their full length, since position alone tells
      // them apart. The value must not be longer than the field: the unsigned difference would
      // wrap to a huge count. Callers rule that out with fits_fixed_layout.
      line.append(person_fields[i].length - strlen(values[i]), ' ');
    } else {
      if (i > 0) line += input_type == INPUT_TAB ? '\t' : ',';
      line += values[i];
    }
  }
  return line;
}

// Only the changed values are measured; the baseline is expected to fit. The STAFFID case with 14
// characters is one that cannot be written in fixed columns, because the extra character would
// have no place.
bool fits_fixed_layout(const std::vector<Change> &changes) {
  for (const Change &c : changes)
    if (strlen(c.value) > person_fields[c.field].length) return false;
  return true;
}

// Puts the engine into a known state for one handler call. The reset must come first, so that no
// switch or code of the previous case is left over, and the codes are added last.
void prepare(const std::vector<const char *> &switches) {
  engine_reset(&person_definition);
  // The first entry stands for the program name. The casts only satisfy the parser's parameter
  // type; the texts are literals or borrowed strings, so they must not be written to.
  std::vector<char *> argv{const_cast<char *>("57025")};
  for (const char *s : switches) argv.push_back(const_cast<char *>(s));
  // Without switches the parser is not called at all, and the options stay as the reset left them.
  if (argv.size() > 1) parse_command_line((int)argv.size(), argv.data());
  add_codes();
}

// Loads the changed baseline and calls the field's handler as the engine
// does, on the line as the run driver holds it; the handler must find the
// same without the hold.
uint32_t run_handler(const RuleCase &c, uint32_t input_type) {
  prepare(c.switches);
  std::string line = record_line(c.changes, input_type);
  engine_load_line(line.c_str(), input_type);
  // The handler takes no argument; the field being checked is passed in this shared variable,
  // which must agree with the handler called below.
  validated_field = c.field;
  // 55 is neither the 0 of a pass nor the 99 of a failure that the tests look for, so a handler
  // that left the severity alone would be noticed.
  handler_report.severity = 55;  // a handler resets it on entry
  const uint32_t unheld = person_fields[c.field].handler();
  const uint32_t unheld_severity = handler_report.severity;
  // The second call repeats the first on the same loaded line, now with the field values held. The
  // severity is set back to 55 so that the first call's result cannot stand in for the second's.
  field_values_hold();
  handler_report.severity = 55;
  const uint32_t held = person_fields[c.field].handler();
  // The release pairs with the hold above, so the next case starts unheld. A difference between
  // the two calls is reported without stopping, and the caller gets the held result.
  field_values_release();
  EXPECT_EQ(held, unheld) << "held against unheld";
  EXPECT_EQ(handler_report.severity, unheld_severity) << "held against unheld";
  return held;
}

// Each expected number is the first rule to fail, so a later rule is reached by ignoring the
// earlier ones. STAFFID AB1001A000014 gives 30892, then 30893 with -j30892, then 30938 with both
// ignored, and passes once all three are. Date limits are tested on both sides: BIRTHDTE 19910731
// passes and 19910801 gives 30896. The rule table tests below also walk these rows, so a new row
// in rule_rows needs a case here under its own field.
const RuleCase CASES[] = {
    // RECID, INSTID
    {{{RECID, "57026"}}, {}, RECID, 30936},
    {{{INSTID, "0002"}}, {}, INSTID, 30937},
    // STAFFID: characters 7-12 come first, then the check digit.
    {{{STAFFID, "121001A000014"}}, {}, STAFFID, 30892},
    {{{STAFFID, "AB1001A000014"}}, {}, STAFFID, 30892},
    {{{STAFFID, "AB1001A000014"}}, {"-j30892"}, STAFFID, 30893},
    {{{STAFFID, "AB1001A000014"}}, {"-j30892", "-j30893"}, STAFFID, 30938},
    {{{STAFFID, "AB1001A000014"}}, {"-j30892", "-j30893", "-j30938"}, STAFFID, 0},
    {{{STAFFID, "1210010000015"}}, {}, STAFFID, 30893},
    {{{STAFFID, "121001000001"}}, {}, STAFFID, 30893},
    {{{STAFFID, "0000000000000"}}, {}, STAFFID, 30894},
    {{{STAFFID, "1X10010000010"}}, {}, STAFFID, 30938},
    {{{STAFFID, "X110010000018"}}, {}, STAFFID, 30938},
    {{{STAFFID, "XX10010000011"}}, {}, STAFFID, 0},
    {{{STAFFID, "1210050000012"}}, {}, STAFFID, 30939},
    {{{STAFFID, "1200120000017"}}, {}, STAFFID, 0},
    {{{STAFFID, "1212090000012"}}, {}, STAFFID, 0},
    {{{STAFFID, "1230010000010"}}, {}, STAFFID, 0},
    {{{STAFFID, "121001000001"}}, {"-j30893"}, STAFFID, 32386},
    {{{STAFFID, "12100100000145"}}, {}, STAFFID, 32386},  // separated input only
    // BIRTHDTE: the two fixed dates, the open end and the 01/01/1901 exception.
    {{{BIRTHDTE, "1970051"}}, {}, BIRTHDTE, 30895},
    {{{BIRTHDTE, "19700230"}}, {}, BIRTHDTE, 30895},
    {{{BIRTHDTE, "19700230"}}, {"-j30895"}, BIRTHDTE, 30897},
    {{{BIRTHDTE, "31/12/9999"}}, {}, BIRTHDTE, 0},
    {{{BIRTHDTE, "99991231"}}, {}, BIRTHDTE, 0},
    {{{BIRTHDTE, "19010101"}}, {}, BIRTHDTE, 0},
    {{{BIRTHDTE, "19910731"}}, {}, BIRTHDTE, 0},
    {{{BIRTHDTE, "19910801"}}, {}, BIRTHDTE, 30896},
    {{{BIRTHDTE, "19160731"}}, {}, BIRTHDTE, 30897},
    {{{BIRTHDTE, "19160801"}}, {}, BIRTHDTE, 0},
    {{{BIRTHDTE, "19010102"}}, {}, BIRTHDTE, 30897},
    // GENDER, NATION
    {{{GENDER, "3"}}, {}, GENDER, 30898},
    {{{NATION, "9999"}}, {}, NATION, 30899},
    {{{NATION, "5826"}}, {}, NATION, 30899},
    {{{NATION, "8826"}}, {}, NATION, 30899},
    {{{NATION, "1000"}}, {}, NATION, 0},
    // ETHNIC: 13 and 14 by country.
    {{{ETHNIC, "99"}}, {}, ETHNIC, 30900},
    {{{ETHNIC, "13"}}, {"-g1"}, ETHNIC, 30901},
    {{{ETHNIC, "13"}}, {"-g3"}, ETHNIC, 30901},
    {{{ETHNIC, "13"}}, {"-g4"}, ETHNIC, 30901},
    {{{ETHNIC, "13"}}, {"-g2"}, ETHNIC, 0},
    {{{ETHNIC, "13"}}, {}, ETHNIC, 0},
    {{{ETHNIC, "13"}}, {"-g1", "-j30901"}, ETHNIC, 0},
    {{{ETHNIC, "14"}}, {"-g1"}, ETHNIC, 30902},
    {{{ETHNIC, "14"}}, {"-g2"}, ETHNIC, 30902},
    {{{ETHNIC, "14"}}, {"-l3"}, ETHNIC, 30902},
    {{{ETHNIC, "14"}}, {"-g4"}, ETHNIC, 0},
    {{{ETHNIC, "14"}}, {}, ETHNIC, 0},
    // NATID1
    {{{NATID1, "Q"}}, {}, NATID1, 30903},
    {{}, {"-g3"}, NATID1, 30904},
    {{{NATID2, "W"}}, {}, NATID1, 30905},
    {{{NATID2, "W"}}, {"-g3", "-j30904"}, NATID1, 30905},
    {{{NATID1, "R"}, {NATID2, "B"}}, {"-g1"}, NATID1, 30905},
    {{{NATID1, "R"}, {NATID2, "B"}}, {"-g1", "-j30905"}, NATID1, 30906},
    {{{NATID1, "W"}}, {"-g1"}, NATID1, 30906},
    {{{NATID1, "W"}}, {"-g2"}, NATID1, 30906},
    {{{NATID1, "W"}}, {"-g4"}, NATID1, 30906},
    {{{NATID1, "W"}}, {"-g3"}, NATID1, 0},
    {{{NATID1, "W"}}, {}, NATID1, 0},
    // NATID2: 30908 holds whenever the Wales flag is absent.
    {{{NATID2, "Q"}}, {}, NATID2, 30907},
    {{{NATID2, "W"}}, {}, NATID2, 30908},
    {{{NATID2, "W"}}, {"-g1"}, NATID2, 30908},
    {{{NATID2, "W"}}, {"-j30908"}, NATID2, 30909},
    {{{NATID2, "W"}}, {"-g3"}, NATID2, 30909},
    {{{NATID1, "U"}, {NATID2, "W"}}, {"-g3"}, NATID2, 30909},
    {{{NATID1, "W"}, {NATID2, "W"}}, {"-g3"}, NATID2, 0},
    {{{NATID1, "W"}, {NATID2, "W"}}, {"-g3", "-g1"}, NATID2, 0},
    // DISABLED
    {{{DISABLED, "Z"}}, {}, DISABLED, 30910},
    // DATEFHEI
    {{{DATEFHEI, "2000090"}}, {}, DATEFHEI, 30911},
    {{{DATEFHEI, "20000231"}}, {}, DATEFHEI, 30911},
    {{{DATEFHEI, "20000231"}}, {"-j30911"}, DATEFHEI, 0},
    {{{DATEFHEI, "99991231"}}, {}, DATEFHEI, 0},
    {{{DATEFHEI, "20070731"}}, {}, DATEFHEI, 0},
    {{{DATEFHEI, "20070801"}}, {}, DATEFHEI, 30912},
    {{{DATEFHEI, "19700515"}}, {}, DATEFHEI, 30913},
    {{{DATEFHEI, "19600101"}}, {}, DATEFHEI, 30913},
    {{{DATEFHEI, "19700515"}, {BIRTHDTE, "99991231"}}, {}, DATEFHEI, 0},
    // PREVEMP and PREVHEI
    {{{PREVEMP, "77"}}, {}, PREVEMP, 30914},
    {{{PREVEMP, "02"}}, {}, PREVEMP, 30934},
    {{{PREVEMP, "02"}, {PREVHEI, "XXXX"}}, {}, PREVEMP, 0},
    {{{PREVEMP, "21"}}, {}, PREVEMP, 0},
    {{{PREVHEI, "XXXX"}}, {}, PREVEMP, 0},
    {{{PREVHEI, "9999"}}, {}, PREVHEI, 30915},
    {{{PREVHEI, "4001"}}, {}, PREVHEI, 0},
    {{{PREVHEI, "XXXX"}}, {}, PREVHEI, 0},
    {{{PREVEMP, "02"}}, {}, PREVHEI, 30935},
    {{{PREVEMP, "15"}}, {}, PREVHEI, 30935},
    {{{PREVEMP, "99"}}, {}, PREVHEI, 30935},
    {{{PREVEMP, "XX"}}, {}, PREVHEI, 30935},
    {{{PREVEMP, "16"}}, {}, PREVHEI, 0},
    {{{PREVEMP, "02"}, {PREVHEI, "XXXX"}}, {}, PREVHEI, 0},
    // HQHELD, ACCDIS1, ACCDIS2
    {{{HQHELD, "77"}}, {}, HQHELD, 30916},
    {{{ACCDIS1, "Z999"}}, {}, ACCDIS1, 30917},
    {{{ACCDIS1, "XXXX"}}, {}, ACCDIS1, 0},
    {{{HQHELD, "99"}}, {}, ACCDIS1, 30918},
    {{{HQHELD, "XX"}, {ACCDIS1, "XXXX"}}, {}, ACCDIS1, 0},
    {{{HQHELD, "99"}, {ACCDIS1, "Z999"}}, {}, ACCDIS1, 30917},
    {{{HQHELD, "99"}, {ACCDIS1, "Z999"}}, {"-j30917"}, ACCDIS1, 30918},
    {{{ACCDIS2, "Z999"}}, {}, ACCDIS2, 30919},
    {{{ACCDIS2, "XXXX"}}, {}, ACCDIS2, 0},
    {{{ACCDIS1, "XXXX"}}, {}, ACCDIS2, 30920},
    {{{HQHELD, "32"}}, {}, ACCDIS2, 30921},
    {{{HQHELD, "XX"}, {ACCDIS1, "XXXX"}}, {}, ACCDIS2, 30920},
    {{{HQHELD, "XX"}, {ACCDIS1, "XXXX"}}, {"-j30920"}, ACCDIS2, 30921},
    {{{HQHELD, "XX"}, {ACCDIS1, "XXXX"}}, {"-j30920", "-j30921"}, ACCDIS2, 0},
    // REGBODY, ABLWELSH
    {{{REGBODY, "77"}}, {}, REGBODY, 30922},
    {{{ABLWELSH, "7"}}, {}, ABLWELSH, 30923},
    {{{ABLWELSH, "1"}}, {"-g1"}, ABLWELSH, 30924},
    {{{ABLWELSH, "1"}}, {"-g2"}, ABLWELSH, 30924},
    {{{ABLWELSH, "1"}}, {"-g4"}, ABLWELSH, 30924},
    {{{ABLWELSH, "1"}}, {"-g3", "-g1"}, ABLWELSH, 30924},
    {{{ABLWELSH, "1"}}, {"-g3"}, ABLWELSH, 0},
    {{{ABLWELSH, "1"}}, {}, ABLWELSH, 0},
    // DATELEFT: the window 20050731-20070731 and LEDEST.
    {{{DATELEFT, "2006073"}}, {}, DATELEFT, 30925},
    {{{DATELEFT, "20060231"}}, {}, DATELEFT, 30925},
    {{{DATELEFT, "20060231"}}, {"-j30925"}, DATELEFT, 30926},
    {{{DATELEFT, "31/07/2006"}}, {}, DATELEFT, 30925},
    {{{DATELEFT, "20050731"}}, {}, DATELEFT, 0},
    {{{DATELEFT, "20070731"}}, {}, DATELEFT, 0},
    {{{DATELEFT, "20050730"}}, {}, DATELEFT, 30926},
    {{{DATELEFT, "20070801"}}, {}, DATELEFT, 30926},
    {{{LEDEST, "99"}}, {}, DATELEFT, 30927},
    {{{LEDEST, "01"}}, {}, DATELEFT, 30927},
    {{{LEDEST, "15"}}, {}, DATELEFT, 30927},
    {{{LEDEST, "22"}}, {}, DATELEFT, 30927},
    {{{LEDEST, "31"}}, {}, DATELEFT, 30927},
    {{{LEDEST, "16"}}, {}, DATELEFT, 0},
    {{{LEDEST, "20"}}, {}, DATELEFT, 0},
    {{{LEDEST, "1"}}, {}, DATELEFT, 0},  // not two digits
    {{{LEDEST, "99"}, {DATELEFT, "20060101"}}, {}, DATELEFT, 0},
    {{{DATELEFT, "20060101"}, {DATEFHEI, "20060102"}}, {}, DATELEFT, 30928},
    {{{DATELEFT, "20060101"}, {DATEFHEI, "20060101"}}, {}, DATELEFT, 0},
    {{{DATELEFT, "20060101"}, {DATEFHEI, "99991231"}}, {}, DATELEFT, 0},
    {{{DATELEFT, "20050730"}, {DATEFHEI, "20060102"}}, {"-j30926"}, DATELEFT, 30928},
    // LEDEST, RESACT
    {{{LEDEST, "77"}}, {}, LEDEST, 30929},
    {{{RESACT, "7"}}, {}, RESACT, 30930},
    // UOA: whole listed codes, or a listed number code and a letter A-E or Z.
    {{{UOA, "25A"}}, {}, UOA, 0},
    {{{UOA, "25C"}}, {}, UOA, 0},
    {{{UOA, "25E"}}, {}, UOA, 0},
    {{{UOA, "25Z"}}, {}, UOA, 0},
    {{{UOA, "25F"}}, {}, UOA, 30931},
    {{{UOA, "25c"}}, {}, UOA, 30931},
    {{{UOA, "26A"}}, {}, UOA, 30931},
    {{{UOA, "25"}}, {}, UOA, 0},  // a listed code by itself
    {{{UOA, "2A"}}, {}, UOA, 30931},
    {{{UOA, ""}}, {}, UOA, 30931},
    {{{RESACT, "1"}}, {}, UOA, 30932},
    {{{RESACT, "2"}}, {}, UOA, 30932},
    {{{RESACT, "1"}, {UOA, "25B"}}, {}, UOA, 0},
    {{{RESACT, "1"}}, {"-j30932"}, UOA, 0},
    // TOTSAL
    {{{TOTSAL, "0300000"}}, {}, TOTSAL, 30933},
    {{{TOTSAL, ""}}, {}, TOTSAL, 30933},
};

// The parameter is the input type, so each test of this suite runs once per layout of the input
// line.
class PersonRules : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PersonRules, BaselinePassesEveryField) {
  // The second round sets three countries at once. -g3 is left out because the unchanged baseline
  // does not pass with it: NATID1 then reports 30904, as one of the cases expects.
  for (const auto &switches : std::vector<std::vector<const char *>>{{}, {"-g1", "-g2", "-g4"}}) {
    for (uint32_t i = 0; i < FIELD_COUNT; ++i) {
      RuleCase c{{}, switches, Field(i), 0};
      EXPECT_EQ(run_handler(c, GetParam()), 0u) << person_fields[i].name;
      EXPECT_EQ(handler_report.severity, 0u) << person_fields[i].name;
    }
  }
}

TEST_P(PersonRules, EachCaseReportsItsRule) {
  const uint32_t input_type = GetParam();
  for (const RuleCase &c : CASES) {
    // A value too long for its column is skipped for fixed input only; the two separated layouts
    // still run that case.
    if (input_type == INPUT_FIXED && !fits_fixed_layout(c.changes)) continue;
    // All cases run inside one test, so the label carries the field, changes and switches needed
    // to tell which of them failed.
    std::string label = person_fields[c.field].name;
    for (const Change &ch : c.changes)
      label += std::string(" ") + person_fields[ch.field].name + "=" + ch.value;
    for (const char *s : c.switches) label += std::string(" ") + s;
    EXPECT_EQ(run_handler(c, input_type), c.expected) << label;
    // A failing rule sets severity 99 and a pass sets 0, so the report must agree with the number
    // the handler returned.
    EXPECT_EQ(handler_report.severity, c.expected ? 99u : 0u) << label;
    if (c.expected) {
      // The rule returned is the rule whose row was reported.
      const uint32_t row = rule_row_index(rule_rows, RULE_COUNT, c.expected);
      // The index is checked before it is used on the table. This check is an assertion, so a rule
      // without a row ends the test for this input type, and the remaining cases are not run.
      ASSERT_LT(row, RULE_COUNT) << label;
      EXPECT_STREQ(handler_report.rule_message, rule_rows[row].message) << label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InputTypes, PersonRules,
                         ::testing::Values(uint32_t(INPUT_COMMA), uint32_t(INPUT_TAB),
                                           uint32_t(INPUT_FIXED)),
                         [](const ::testing::TestParamInfo<uint32_t> &info) {
                           // The suffix becomes part of the test name and must differ for each
                           // input type.
                           return std::string(info.param == INPUT_COMMA ? "Comma"
                                              : info.param == INPUT_TAB ? "Tab"
                                                                        : "Fixed");
                         });

// Every rule of the table fails alone in some case, under the field of its
// row.
TEST(PersonRuleTable, EveryRuleIsReachedByItsField) {
  for (const RuleRow &row : rule_rows) {
    bool reached = false;
    for (const RuleCase &c : CASES)
      if (c.expected == row.rule) {
        // The search goes on after the first match, so the field is checked for each case that
        // expects this rule.
        reached = true;
        // Rows number their fields from 1 while the Field values start at 0, hence the + 1.
        EXPECT_EQ(c.field + 1, row.field) << row.rule;
      }
    EXPECT_TRUE(reached) << row.rule;
  }
}

// -g<n> and its other spelling -l<n>, in either case.
bool is_country_switch(const char *s) {
  // strchr also finds the terminating null of the string it searches, so a lone "-" would count as
  // a country switch without the last test.
  return s[0] == '-' && strchr("gGlL", s[1]) != nullptr && s[1] != '\0';
}

// The rows' countries against the cases, each rerun with the other rules of
// its field named with -j: a rule checked whatever the country switch fails
// without one; a rule that needs a switch fails under each of its switches
// alone, and under no other switch nor without one.
TEST(PersonRuleTable, CountriesAsTheRowsSay) {
  // The null in front makes the index equal to the digit of the switch; it is never used, as a
  // switch is added only for g above 0.
  const char *const country_switches[] = {nullptr, "-g1", "-g2", "-g3", "-g4"};
  // This vector owns the -j texts, while the switches of the rerun case only point into them. It
  // must therefore stay unchanged until the last run of a case is over.
  std::vector<std::string> ignored;
  for (const RuleRow &row : rule_rows) {
    bool without_switch = false;
    for (const RuleCase &c : CASES) {
      if (c.expected != row.rule) continue;
      RuleCase alone = c;
      ignored.clear();
      // A rule checked earlier for the same field could hide the one under test, so the others are
      // ignored. The command line takes at most 64 rules, which limits how many rows one field may
      // have here.
      for (const RuleRow &other : rule_rows)
        if (other.field == row.field && other.rule != row.rule)
          ignored.push_back("-j" + std::to_string(other.rule));
      for (uint32_t g = 0; g <= 4; ++g) {
        // The switches are built anew for each country. The case's own country switches are
        // dropped, so that exactly one country or none is set, while its other switches are kept.
        alone.switches.clear();
        for (const char *s : c.switches)
          if (!is_country_switch(s)) alone.switches.push_back(s);
        for (const std::string &j : ignored) alone.switches.push_back(j.c_str());
        if (g > 0) alone.switches.push_back(country_switches[g]);
        // Only the rule of this row counts as a failure; a different rule reported by the handler
        // is treated like a pass.
        const bool failed = run_handler(alone, INPUT_COMMA) == row.rule;
        // One case that fails without a country switch is enough, so the result is gathered over
        // all cases of the rule.
        if (g == 0) without_switch = without_switch || failed;
        // A row without countries needs only the run without a switch, so the other four are left
        // out.
        if (row.countries[0] == '\0') break;
        // The row holds its countries as digits. With "124", for example, g = 3 looks for '3',
        // finds nothing, and the rule must then stay silent. Without a switch the rule must not
        // fail either.
        const bool needed = g != 0 && strchr(row.countries, (int)('0' + g)) != nullptr;
        EXPECT_EQ(failed, needed) << row.rule << " under -g" << g;
      }
    }
    // Checked after all cases of the row, this also catches a row without countries for which no
    // case exists, since nothing then sets the flag.
    EXPECT_EQ(without_switch, row.countries[0] == '\0') << row.rule;
  }
}

// The texts are written out here and not taken from rule_rows. EachCaseReportsItsRule compares the
// report with the table itself, so it would not notice a changed wording in the table; here a
// single different letter or blank fails.
TEST(PersonRuleMessages, CopiedExactly) {
  const struct {
    RuleCase c;
    const char *message;
  } cases[] = {
      {{{{RECID, "57026"}}, {}, RECID, 30936}, "This field must contain 57025."},
      {{{{STAFFID, "1210050000012"}}, {}, STAFFID, 30939},
       "Characters 3 to 6 of this field must be ((a current or historic DORV HE institution "
       "identifier plus 1000) or (if characters 3 and 4 are 00 then 5 and 6 must be numeric))."},
      {{{{STAFFID, "121001000001"}}, {"-j30893"}, STAFFID, 32386},
       "This field must contain exactly 13 characters"},
      {{{{ABLWELSH, "1"}}, {"-g1"}, ABLWELSH, 30924},
       "If this institution is English, Scottish or Nothern Irish then this field must be X."},
      {{{{DATELEFT, "20070801"}}, {}, DATELEFT, 30926},
       "This field must contain a valid date between 20050731 and 20070731 (inclusive) or "
       "99991231"},
      {{{{UOA, "25F"}}, {}, UOA, 30931},
       "This field must contain a valid code consisting of a two-digit number (in the range 01-11 "
       "or 13-69 or 99) or XXX. A numerical code should be followed by a letter in the range A-E "
       "or Z."},
      {{{{NATID2, "W"}}, {}, NATID2, 30908},
       "If this institution is English, Scottish or Northern Irish then this field must be X."},
  };
  for (const auto &m : cases) {
    // The rule number is compared first, so that a wrong message can be told from a wrong rule.
    // The report read next is the one left by the held call, the last to run in run_handler.
    EXPECT_EQ(run_handler(m.c, INPUT_COMMA), m.c.expected);
    EXPECT_STREQ(handler_report.rule_message, m.message);
  }
}

}  // namespace
