// The contract rule set: every handler over one valid contract, each case
// changing a few fields. A case names every field that must fail and its
// rule; every other field must pass.
#include "contract_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "valid_records.h"

namespace {

using namespace contract;

// The valid contract of the tests.
const char *const *const baseline = contract_valid_record;

struct Codes {
  uint32_t field;
  std::vector<const char *> codes;
};

// The codes the cases use besides the valid contract's own.
const std::vector<const char *> activities = {"1", "2A", "2B", "XX", " 1"};
const std::vector<const char *> cost_centres = {"05", "10", "11", "29", "XX"};

// A code that a case uses must be listed here or come from the valid contract, or the field fails
// its not-listed rule instead of the one meant. The other way round, codes that the NotListed
// cases use, such as TERMS 4, MOEMP 2 or CCENTRE1 11, must stay out.
const Codes more_codes[] = {
    {RECID, {"06926", "06126"}},
    {TERMS, {"2", "3"}},
    {MOEMP, {"3", "6"}},
    {ACEMPFUN, {"X"}},
    {TCHWLH, {"1"}},
    {GRADE, {"XX"}},
    {SMPH, {"X"}},
    {SOBS, {"02", "XX"}},
    {SSOBS, {"02", "XX"}},
    {NHSCON, {"2", "X"}},
    {NHSCONGR, {"XX"}},
    {HSPEC, {"02", "14", "21", "XX"}},
    {HEIJOINT, {"0001"}},
    {ACT1, activities},
    {CCENTRE1, {"10", "29"}},
    {ACT2, activities},
    {CCENTRE2, cost_centres},
    {ACT3, activities},
    {CCENTRE3, cost_centres},
};

struct Change {
  uint32_t field;
  const char *value;
};

// The field is counted from 0 here, while the rows of the rule table count fields from 1; the
// table tests below therefore convert with row.field - 1 and f.field + 1.
struct Failure {
  uint32_t field;
  uint32_t rule;
  bool operator==(const Failure &o) const { return field == o.field && rule == o.rule; }
};

void PrintTo(const Failure &f, std::ostream *os) {
  *os << contract_fields[f.field].name << ":" << f.rule;
}

// Starts the engine on the contract definition with the valid contract's
// smallest code lists and the codes above.
void reset_with_codes() {
  // Static, so the shipped file is read once for the whole program, however many cases reset the
  // engine.
  static const std::vector<ListEntry> minimal =
      minimal_valid_entries(contract_definition, contract_valid_record);
  engine_reset(&contract_definition);
  for (const ListEntry &e : minimal)
    for (uint32_t i = 0; i < FIELD_COUNT; ++i)
      if (e.list == contract_fields[i].name) engine_add_code(i, e.code.c_str());
  for (const Codes &c : more_codes)
    for (const char *code : c.codes) engine_add_code(c.field, code);
}

// The baseline with the changes, comma-separated or padded to the widths.
std::string contract_line(const std::vector<Change> &changes, uint32_t input_type) {
  std::vector<std::string> values(baseline, baseline + FIELD_COUNT);
  // Changes apply in order and the last one for a field wins. The helpers below rely on this:
  // recid_06926({{CONTID, "01"}}) sets CONTID first to "1" and then to "01".
  for (const Change &c : changes) values[c.field] = c.value;
  std::string line;
  for (uint32_t i = 0; i < FIELD_COUNT; ++i) {
    if (input_type == INPUT_FIXED) {
      // resize pads with blanks but also cuts, so a fixed-length case cannot carry a value longer
      // than its field; the cases on overlong values use the comma form.
      values[i].resize(contract_fields[i].length, ' ');
    } else if (i > 0) {
      line += ",";
    }
    line += values[i];
  }
  return line;
}

// Every handler once, the way validate_field calls it.
std::vector<Failure> run_handlers_once() {
  std::vector<Failure> failures;
  for (uint32_t i = 0; i < FIELD_COUNT; ++i) {
    validated_field = i;
    handler_report.severity = 12345;  // the handler must reset it
    uint32_t rule = contract_fields[i].handler();
    if (rule != 0) {
      failures.push_back({i, rule});
      // The rule returned is the rule whose row was reported.
      const uint32_t row = rule_row_index(rule_rows, RULE_COUNT, rule);
      EXPECT_LT(row, RULE_COUNT) << rule;
      // EXPECT_LT does not end the function, so the condition is repeated to keep an unknown rule
      // from indexing past the end of rule_rows.
      if (row < RULE_COUNT) {
        EXPECT_STREQ(handler_report.rule_message, rule_rows[row].message) << rule;
        EXPECT_EQ(handler_report.severity, rule_rows[row].severity) << rule;
      }
    } else {
      // A passing handler must leave 0; the 12345 planted before the call would show one that
      // never touched the report.
      EXPECT_EQ(handler_report.severity, 0u) << contract_fields[i].name;
    }
  }
  return failures;
}

// Runs every handler the way validate_field does, on the line as the run
// driver holds it; returns the failures. The handlers must find the same
// without the hold.
std::vector<Failure> run_handlers() {
  // The whole pass runs twice, first without a hold, then between hold and release, and the two
  // lists must be equal. The release comes before the comparison, so a difference does not leave
  // the line held for the next case.
  const std::vector<Failure> unheld = run_handlers_once();
  field_values_hold();
  const std::vector<Failure> held = run_handlers_once();
  field_values_release();
  EXPECT_EQ(held, unheld) << "held against unheld";
  return held;
}

struct RuleCase {
  // Becomes part of the GoogleTest test name, so it must be unique in its table and, except for
  // the dots of the activity table, made of letters, digits and underscores.
  const char *name;
  std::vector<Change> changes;
  // Compared as a whole with the handlers' result, so the entries must stand in field order:
  // EmptyActivityLeavesTheSet lists ACT2 before CCENTRE2. A handler returns a single rule, so a
  // field appears at most once.
  std::vector<Failure> failures;
  std::vector<uint32_t> countries = {};
  std::vector<int32_t> ignored = {};
  uint32_t input_type = INPUT_COMMA;
};

void PrintTo(const RuleCase &c, std::ostream *os) {
  *os << c.name;
}

// Countries and ignored rules are only switched on here, never off, so the engine_reset inside
// reset_with_codes is relied on to clear those of the case before. The options must therefore be
// set after it.
void load_case(const RuleCase &c) {
  reset_with_codes();
  for (uint32_t country : c.countries) run_options.country[country] = 1;
  for (int32_t rule : c.ignored) run_options.ignored_rules[run_options.ignored_rule_count++] = rule;
  std::string line = contract_line(c.changes, c.input_type);
  if (c.input_type == INPUT_FIXED) {
    // Checks the test's own padding: the fixed form has no separators, so one wrong width would
    // shift the fields after it.
    ASSERT_EQ(line.size(), whole_line_length(contract_fields, FIELD_COUNT));
    ASSERT_EQ(engine_load_line(line.c_str(), INPUT_FIXED), (int32_t)FIELD_COUNT);
  } else {
    ASSERT_EQ(engine_load_line(line.c_str()), (int32_t)FIELD_COUNT) << line;
  }
}

class ContractRules : public testing::TestWithParam<RuleCase> {};

TEST_P(ContractRules, OnlyTheNamedFieldsFail) {
  const RuleCase &c = GetParam();
  load_case(c);
  // With an empty failures list each field of the contract must pass, so a change that upsets a
  // field the case does not name breaks the case too.
  EXPECT_EQ(run_handlers(), c.failures) << contract_line(c.changes, c.input_type);
}

// Shorthands for the changes that several cases share.
const uint32_t E = COUNTRY_ENGLAND, S = COUNTRY_SCOTLAND, W = COUNTRY_WALES,
               NI = COUNTRY_NORTHERN_IRELAND;

// RECID 06926 with the fields that it constrains set to what it needs.
std::vector<Change> recid_06926(std::vector<Change> more = {}) {
  // With CONTID 1 and both dates at 99991231 only RECID itself is left to fail: 30942 without the
  // English switch, 31016 with it. Cases on the other three fields set the English switch, ignore
  // 31016 and override one value through more.
  std::vector<Change> changes = {
      {RECID, "06926"}, {CONTID, "1"}, {STARTCON, "99991231"}, {ENDCON, "99991231"}};
  changes.insert(changes.end(), more.begin(), more.end());
  return changes;
}

// TERMS 3 (RECID 06126) with the fields that it constrains.
std::vector<Change> terms_3(std::vector<Change> more = {}) {
  // TERMS 3 asks for MOEMP 3 and SMPH X: MOEMP 1 or 6 brings rule 30955, and SMPH 1 brings rule
  // 31014.
  std::vector<Change> changes = {{RECID, "06126"}, {TERMS, "3"}, {MOEMP, "3"}, {SMPH, "X"}};
  changes.insert(changes.end(), more.begin(), more.end());
  return changes;
}

// Activities all in the non-academic set (ACT1 1): ACEMPFUN and GRADE absent.
std::vector<Change> non_academic(std::vector<Change> more = {}) {
  // In a non-academic contract ACEMPFUN must be X and GRADE must be XX, or rules 31012 and 31006
  // fail; the cases put single values back through more.
  std::vector<Change> changes = {{ACT1, "1"}, {ACEMPFUN, "X"}, {GRADE, "XX"}};
  changes.insert(changes.end(), more.begin(), more.end());
  return changes;
}

// Second and third activity groups given in full, the proportions split.
std::vector<Change> group_2(const char *act, const char *centre, const char *prop,
                            const char *prop1 = "050.0") {
  // The default first proportion makes 100.0 with a prop of "050.0". Another split must pass prop1
  // as well, or the sum rule 31017 on CCPROP1 may fail too.
  return {{ACT2, act}, {CCENTRE2, centre}, {CCPROP2, prop}, {CCPROP1, prop1}};
}
std::vector<Change> group_3(const char *act, const char *centre, const char *prop,
                            const char *prop1 = "050.0") {
  return {{ACT3, act}, {CCENTRE3, centre}, {CCPROP3, prop}, {CCPROP1, prop1}};
}

std::vector<Change> with(std::vector<Change> a, const std::vector<Change> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The rule reported is the first that fails: STAFFID XX10050000011 gives 30947 for the unlisted
// code 1005 in characters 3 to 6, although its check digit is wrong too. A passing value needs a
// true check digit: XX30010000017 sums 3*7 + 1*3 + 1*9 = 33, so it must end in 7. In the
// 14-character value the first 13 are in order, and only rule 32388 is left to fail.
const RuleCase identification_cases[] = {
    {"Baseline", {}, {}},
    {"BaselineFixedLength", {}, {}, {}, {}, INPUT_FIXED},
    {"RecidNotListed", {{RECID, "57025"}}, {{RECID, 30941}}},
    {"Recid06926NotEnglish", recid_06926(), {{RECID, 30942}}},
    {"Recid06926Welsh", recid_06926({{TCHWLH, "1"}}), {{RECID, 30942}}, {W}},
    {"Recid06926English", recid_06926(), {{RECID, 31016}}, {E}},
    {"Recid06926BothIgnored", recid_06926(), {}, {}, {30942, 31016}},
    {"Terms3NeedsRecid06126", terms_3({{RECID, "57026"}}), {{RECID, 30943}}},
    {"Recid06126WithTerms3", terms_3(), {}},
    {"InstidNotListed", {{INSTID, "0002"}}, {{INSTID, 30944}}},
    {"CampidZero", {{CAMPID, "0"}}, {{CAMPID, 30940}}},
    {"CampidLowerCase", {{CAMPID, "a"}}, {{CAMPID, 30940}}},
    {"CampidTwoCharacters", {{CAMPID, "AB"}}, {{CAMPID, 30940}}},
    {"CampidDigit", {{CAMPID, "9"}}, {}},
    {"CampidEmpty", {{CAMPID, ""}}, {{CAMPID, 30940}}},
    {"CampidEmptyFormIgnored", {{CAMPID, ""}}, {{CAMPID, 30945}}, {}, {30940}},
    {"CampidBlankFixedLength", {{CAMPID, " "}}, {{CAMPID, 30940}}, {}, {}, INPUT_FIXED},
    {"StaffidXThenDigit", {{STAFFID, "X110010000011"}}, {{STAFFID, 30946}}},
    {"StaffidDigitThenX", {{STAFFID, "1X10010000011"}}, {{STAFFID, 30946}}},
    {"StaffidLowerCaseXx", {{STAFFID, "xx10010000011"}}, {{STAFFID, 30946}}},
    {"StaffidDigitsAndZeroZeroForm", {{STAFFID, "XX00120000014"}}, {}},
    {"StaffidLastCode3001", {{STAFFID, "XX30010000017"}}, {}},
    {"StaffidNumericStart", {{STAFFID, "0100123456789"}}, {}},
    {"StaffidInstitutionNotCode", {{STAFFID, "XX0A120000011"}}, {{STAFFID, 30947}}},
    {"StaffidInstitutionUnlisted", {{STAFFID, "XX10050000011"}}, {{STAFFID, 30947}}},
    {"StaffidSerialLetter", {{STAFFID, "XX1001A000011"}}, {{STAFFID, 30948}}},
    {"StaffidWrongCheck", {{STAFFID, "XX10010000012"}}, {{STAFFID, 30949}}},
    {"StaffidTwelveCharacters", {{STAFFID, "XX1001000001"}}, {{STAFFID, 30949}}},
    {"StaffidTwelveFixedLength",
     {{STAFFID, "XX1001000001"}},
     {{STAFFID, 30949}},
     {},
     {},
     INPUT_FIXED},
    {"StaffidAllZeros", {{STAFFID, "0000000000000"}}, {{STAFFID, 30950}}},
    {"StaffidFourteenCharacters", {{STAFFID, "XX10010000011A"}}, {{STAFFID, 32388}}},
    {"ContidTwentyOne", {{CONTID, "ABCDEFGHIJKLMNOPQRSTU"}}, {{CONTID, 30951}}},
    {"ContidTwenty", {{CONTID, "ABCDEFGHIJKLMNOPQRST"}}, {}},
    {"ContidEmpty", {{CONTID, ""}}, {{CONTID, 30951}}},
    {"Recid06926Contid01", recid_06926({{CONTID, "01"}}), {{CONTID, 31018}}, {E}, {31016}},
};
INSTANTIATE_TEST_SUITE_P(Identification, ContractRules, testing::ValuesIn(identification_cases),
                         [](const testing::TestParamInfo<RuleCase> &i) { return i.param.name; });

// Several CONFTE cases turn on how ENDCON is read: 20060731 counts as ended and asks for 000.0, an
// empty ENDCON counts as ended too (30961), and "-1" is read as a very large date, so 000.0 fails
// as on an open contract (30959). In EmptyActivityLeavesTheSet the empty ACT2 takes the contract
// out of the non-academic set, so values of ACEMPFUN, GRADE and TCHWLH that would fail there pass.
const RuleCase terms_cases[] = {
    {"TermsNotListed", {{TERMS, "4"}}, {{TERMS, 30952}}},
    {"Recid06126NeedsTerms3", {{RECID, "06126"}}, {{TERMS, 30953}}},
    {"MoempNotListed", {{MOEMP, "2"}}, {{MOEMP, 30954}}},
    {"Terms3Moemp6", terms_3({{MOEMP, "6"}}), {{MOEMP, 30955}}},
    {"Terms3Moemp1", terms_3({{MOEMP, "1"}}), {{MOEMP, 30955}}},
    {"AcempfunNotListed", {{ACEMPFUN, "2"}}, {{ACEMPFUN, 30956}}},
    {"AcempfunXIn2aContract", {{ACEMPFUN, "X"}}, {{ACEMPFUN, 30957}}},
    {"AcempfunXIn2aContractTerms3", terms_3({{ACEMPFUN, "X"}, {GRADE, "XX"}}), {}},
    {"AcempfunNotXNonAcademic", non_academic({{ACEMPFUN, "1"}}), {{ACEMPFUN, 31012}}},
    {"EmptyActivityLeavesTheSet",
     non_academic({{ACEMPFUN, "1"}, {GRADE, "01"}, {TCHWLH, "1"}, {ACT2, ""}}),
     {{ACT2, 30992}, {CCENTRE2, 30995}}},
    {"ConfteAbove100", {{CONFTE, "100.1"}}, {{CONFTE, 30958}}},
    {"ConfteFourCharacters", {{CONFTE, "1000"}}, {{CONFTE, 30958}}},
    {"ConfteZeroOpenContract", {{CONFTE, "000.0"}}, {{CONFTE, 30959}}},
    {"ConfteZeroEndless", {{CONFTE, "000.0"}, {ENDCON, "99991231"}}, {{CONFTE, 30960}}},
    {"ConfteNotZeroEnded", {{ENDCON, "20060731"}}, {{CONFTE, 30961}}},
    {"ConfteZeroEnded", {{CONFTE, "000.0"}, {ENDCON, "20060731"}}, {}},
    {"ConfteEmptyEndcon", {{ENDCON, ""}}, {{CONFTE, 30961}, {ENDCON, 30987}}},
    {"ConfteNegativeEndconIsLarge",
     {{CONFTE, "000.0"}, {ENDCON, "-1"}},
     {{CONFTE, 30959}, {ENDCON, 30987}}},
    {"TchwlhNotListed", {{TCHWLH, "2"}}, {{TCHWLH, 30962}}},
    {"TchwlhXWelsh2aContract", {{TCHWLH, "X"}}, {{TCHWLH, 30963}}, {W}},
    {"TchwlhXWelshTerms3", terms_3(), {}, {W}},
    {"TchwlhNotXEnglish", {{TCHWLH, "1"}}, {{TCHWLH, 30964}}, {E}},
    {"TchwlhNotXScottish", {{TCHWLH, "1"}}, {{TCHWLH, 30964}}, {S}},
    {"TchwlhNotXNorthernIrish", {{TCHWLH, "1"}}, {{TCHWLH, 30964}}, {NI}},
    {"TchwlhNotXWelsh", {{TCHWLH, "1"}}, {}, {W}},
    {"TchwlhNotXNonAcademic", non_academic({{TCHWLH, "1"}}), {{TCHWLH, 31013}}},
    {"TchwlhNotXNonAcademicWelsh", non_academic({{TCHWLH, "1"}}), {{TCHWLH, 31013}}, {W}},
    {"TchwlhNotXNonAcademicEnglish", non_academic({{TCHWLH, "1"}}), {{TCHWLH, 30964}}, {E}},
    {"GradeNotListed", {{GRADE, "02"}}, {{GRADE, 30965}}},
    {"GradeXXIn2aContract", {{GRADE, "XX"}}, {{GRADE, 30966}}},
    {"GradeNotXXNonAcademic", non_academic({{GRADE, "01"}}), {{GRADE, 31006}}},
    {"SmphNotListed", {{SMPH, "2"}}, {{SMPH, 30967}}},
    {"SmphXNotTerms3", {{SMPH, "X"}}, {{SMPH, 31007}}},
    {"SmphNotXTerms3", terms_3({{SMPH, "1"}}), {{SMPH, 31014}}},
    {"SobsNotListed", {{SOBS, "03"}, {PSCAG, "050.0"}}, {{SOBS, 30968}}},
    {"SobsXXNotTerms3", {{SOBS, "XX"}, {PSCAG, "050.0"}}, {{SOBS, 31008}}},
    {"PscagFourCharacters", {{PSCAG, "50.0"}}, {{PSCAG, 30969}}},
    {"PscagSobs01Not100", {{PSCAG, "050.0"}}, {{PSCAG, 30970}}},
    {"PscagSobs01Ssobs02", {{SSOBS, "02"}}, {{PSCAG, 30970}, {SSOBS, 30973}}},
    {"PscagSobs02At100", {{SOBS, "02"}, {SSOBS, "02"}}, {{PSCAG, 30971}}},
    {"PscagAbsentNotTerms3", {{SOBS, "02"}, {SSOBS, "02"}, {PSCAG, "XXXXX"}}, {{PSCAG, 31009}}},
    {"PscagAbsentTerms3", terms_3({{SOBS, "02"}, {SSOBS, "02"}, {PSCAG, "XXXXX"}}), {}},
    {"SsobsNotListed", {{SOBS, "02"}, {SSOBS, "03"}, {PSCAG, "050.0"}}, {{SSOBS, 30972}}},
    {"SsobsXXNotTerms3", {{SOBS, "02"}, {SSOBS, "XX"}, {PSCAG, "050.0"}}, {{SSOBS, 31010}}},
};
INSTANTIATE_TEST_SUITE_P(Terms, ContractRules, testing::ValuesIn(terms_cases),
                         [](const testing::TestParamInfo<RuleCase> &i) { return i.param.name; });

// A point code in SPOINT, with SALREF marked absent.
std::vector<Change> point(const char *code) {
  // SPOINT and SALREF exclude each other: with both given, SPOINT fails 31015 and SALREF 31021.
  // The seven X's mark the salary absent, so that a case tests the point code alone.
  return {{SPOINT, code}, {SALREF, "XXXXXXX"}};
}

// Point codes are tried at the edges of what is accepted: I04, I06 and I92 pass, I05 and I93 fail;
// C33 passes, but under the Welsh switch C22 passes and C23 does not. The Welsh cases also set
// TCHWLH to 1, since X would fail 30963 there. A SALREF of 300000 is the highest allowed, an
// amount below 1000 brings 31022, and zero brings 30977 first and 31022 only once 30977 is
// ignored.
const RuleCase salary_cases[] = {
    {"PointI04", point("I04"), {}},
    {"PointI05", point("I05"), {{SPOINT, 30974}}},
    {"PointI06", point("I06"), {}},
    {"PointI92", point("I92"), {}},
    {"PointI93", point("I93"), {{SPOINT, 30974}}},
    {"PointF00", point("F00"), {{SPOINT, 30974}}},
    {"PointF51", point("F51"), {}},
    {"PointF52", point("F52"), {{SPOINT, 30974}}},
    {"PointC01", point("C01"), {}},
    {"PointC33", point("C33"), {}},
    {"PointC34", point("C34"), {{SPOINT, 30974}}},
    {"PointC30Welsh", with(point("C30"), {{TCHWLH, "1"}}), {{SPOINT, 30974}}, {W}},
    {"PointC22Welsh", with(point("C22"), {{TCHWLH, "1"}}), {}, {W}},
    {"PointC23Welsh", with(point("C23"), {{TCHWLH, "1"}}), {{SPOINT, 30974}}, {W}},
    {"PointLowerCase", point("c01"), {{SPOINT, 30974}}},
    {"PointOtherLetter", point("D01"), {{SPOINT, 30974}}},
    {"PointTwoCharacters", point("I4"), {{SPOINT, 30974}}},
    {"PointWithSalary", {{SPOINT, "I04"}}, {{SPOINT, 31015}, {SALREF, 31021}}},
    {"SalaryWithPointSpointIgnored", {{SPOINT, "I04"}}, {{SALREF, 31021}}, {}, {31015}},
    {"NeitherPointNorSalary", {{SALREF, "XXXXXXX"}}, {}},
    {"SalrefSevenDigitsFrom1", {{SALREF, "1000000"}}, {{SALREF, 30975}}},
    {"SalrefFiveDigits", {{SALREF, "30000"}}, {{SALREF, 30975}}},
    {"SalrefLetter", {{SALREF, "003000A"}}, {{SALREF, 30975}}},
    {"SalrefEightDigits", {{SALREF, "00300000"}}, {{SALREF, 30975}}},
    {"SalrefAtLimit", {{SALREF, "0300000"}}, {}},
    {"SalrefAboveLimit", {{SALREF, "0300001"}}, {{SALREF, 30976}}},
    {"SalrefZero", {{SALREF, "0000000"}}, {{SALREF, 30977}}},
    {"SalrefLowWarning", {{SALREF, "0000500"}}, {{SALREF, 31022}}},
    {"SalrefAtWarningLimit", {{SALREF, "0001000"}}, {}},
    {"SalrefZeroWarningAfterIgnore", {{SALREF, "0000000"}}, {{SALREF, 31022}}, {}, {30977}},
};
INSTANTIATE_TEST_SUITE_P(Salary, ContractRules, testing::ValuesIn(salary_cases),
                         [](const testing::TestParamInfo<RuleCase> &i) { return i.param.name; });

// NHSCON X is refused beside activity 2A unless that group's cost centre is 10 or TERMS is 3;
// centres 05 and 29 both fail. ACT1 becomes 2B where the 2A activity is moved to group 2 or 3.
// STARTCON passes on 20070731 and fails a day later; an ENDCON equal to STARTCON passes, while one
// a day earlier fails 31011. A day-first STARTCON is refused, except for 31/12/9999.
const RuleCase nhs_date_cases[] = {
    {"NhsconNotListed", {{NHSCON, "4"}}, {{NHSCON, 30978}}},
    {"NhsconXClinical1", {{NHSCON, "X"}}, {{NHSCON, 30979}}},
    {"NhsconXClinical1Centre29", {{NHSCON, "X"}, {CCENTRE1, "29"}}, {{NHSCON, 30979}}},
    {"NhsconXCentre10", {{NHSCON, "X"}, {CCENTRE1, "10"}}, {}},
    {"NhsconXClinical2",
     with(group_2("2A", "05", "050.0"), {{NHSCON, "X"}, {ACT1, "2B"}}),
     {{NHSCON, 30979}}},
    {"NhsconXClinical2Centre10",
     with(group_2("2A", "10", "050.0"), {{NHSCON, "X"}, {ACT1, "2B"}}),
     {}},
    {"NhsconXClinical2Centre29",
     with(group_2("2A", "29", "050.0"), {{NHSCON, "X"}, {ACT1, "2B"}}),
     {{NHSCON, 30979}}},
    {"NhsconXClinical2Terms3",
     terms_3(with(group_2("2A", "05", "050.0"), {{NHSCON, "X"}, {ACT1, "2B"}})),
     {}},
    {"NhsconXClinical3",
     with(group_3("2A", "29", "050.0"), {{NHSCON, "X"}, {ACT1, "2B"}}),
     {{NHSCON, 30979}}},
    {"NhscongrNotListed", {{NHSCONGR, "02"}}, {{NHSCONGR, 30980}}},
    {"NhscongrXX", {{NHSCONGR, "XX"}}, {{NHSCONGR, 30981}}},
    {"NhscongrXXHspec21", {{NHSCONGR, "XX"}, {NHSCON, "2"}, {HSPEC, "21"}}, {{NHSCONGR, 30981}}},
    {"NhscongrXXHspec14", {{NHSCONGR, "XX"}, {NHSCON, "2"}, {HSPEC, "14"}}, {}},
    {"NhscongrXXNhsconX", {{NHSCONGR, "XX"}, {NHSCON, "X"}, {CCENTRE1, "10"}}, {}},
    {"NhscongrXXTerms3", terms_3({{NHSCONGR, "XX"}}), {}},
    {"HspecNotListed", {{HSPEC, "03"}}, {{HSPEC, 30982}}},
    {"HspecXX", {{HSPEC, "XX"}, {NHSCON, "2"}}, {{HSPEC, 30983}}},
    {"HspecXXTerms3", terms_3({{HSPEC, "XX"}}), {}},
    {"HeijointNotListed", {{HEIJOINT, "0002"}}, {{HEIJOINT, 30984}}},
    {"HeijointListed", {{HEIJOINT, "0001"}}, {}},
    {"StartconSevenDigits", {{STARTCON, "2007073"}}, {{STARTCON, 30985}}},
    {"StartconNoSuchDay", {{STARTCON, "20070230"}}, {{STARTCON, 30985}}},
    {"StartconNoSuchDayFormIgnored", {{STARTCON, "20070230"}}, {}, {}, {30985}},
    {"StartconDayFirst", {{STARTCON, "31/07/2007"}}, {{STARTCON, 30985}}},
    {"StartconOpenEndDayFirst", {{STARTCON, "31/12/9999"}}, {}},
    {"StartconLastDay", {{STARTCON, "20070731"}}, {}},
    {"StartconAfterLastDay", {{STARTCON, "20070801"}, {ENDCON, "99991231"}}, {{STARTCON, 30986}}},
    {"StartconAllNines", {{STARTCON, "99999999"}, {ENDCON, "99991231"}}, {{STARTCON, 30986}}},
    {"StartconNot99991231For06926",
     recid_06926({{STARTCON, "20010801"}}),
     {{STARTCON, 31019}},
     {E},
     {31016}},
    {"Startcon99991231For57026", {{STARTCON, "99991231"}}, {{STARTCON, 31023}}},
    {"EndconMonth13", {{ENDCON, "20071301"}}, {{ENDCON, 30987}}},
    {"EndconAfterLastDay", {{ENDCON, "20070801"}}, {{ENDCON, 30988}}},
    {"EndconBeforeStartcon", {{STARTCON, "20070731"}, {ENDCON, "20070730"}}, {{ENDCON, 31011}}},
    {"EndconEqualsStartcon", {{STARTCON, "20070730"}, {ENDCON, "20070730"}}, {}},
    {"EndconBeforeStartconTerms3", terms_3({{STARTCON, "20070731"}, {ENDCON, "20070730"}}), {}},
    {"EndconNot99991231For06926",
     recid_06926({{ENDCON, "20070731"}}),
     {{ENDCON, 31020}},
     {E},
     {31016}},
};
INSTANTIATE_TEST_SUITE_P(NhsAndDates, ContractRules, testing::ValuesIn(nhs_date_cases),
                         [](const testing::TestParamInfo<RuleCase> &i) { return i.param.name; });

// The proportions must sum to between 99.7 and 100.3, both included: 50.1 + 50.2 = 100.3 passes,
// 50.2 + 50.2 = 100.4 fails 31017, 0.1 + 99.6 = 99.7 passes and 50.0 + 49.6 = 99.6 fails. The sum
// takes a number even from a field of the wrong form: "49.6" brings a second failure on CCPROP1,
// and "1e2" counts as 100 once the form rule is ignored. The code " 1" is among the listed
// activities, so it fails for its leading blank and not for being unlisted.
const RuleCase activity_cases[] = {
    {"Act1LeadingBlank", {{ACT1, " 1"}}, {{ACT1, 30989}}},
    {"Act1NotListed", {{ACT1, "3Z"}}, {{ACT1, 30989}}},
    {"Act1LeadingBlankFixedLength", {{ACT1, " 1"}}, {{ACT1, 30989}}, {}, {}, INPUT_FIXED},
    {"Act1TrailingBlankFixedLength", non_academic(), {}, {}, {}, INPUT_FIXED},
    {"Act2NotListed", group_2("3Z", "05", "050.0"), {{ACT2, 30992}}},
    {"Act3LeadingBlank", group_3(" 1", "05", "050.0"), {{ACT3, 30999}}},
    {"Ccentre1NotListed", {{CCENTRE1, "11"}}, {{CCENTRE1, 30990}}},
    {"Ccentre2NotListed", group_2("2B", "12", "050.0"), {{CCENTRE2, 30993}}},
    {"Ccentre2GivenAct2Absent", group_2("XX", "05", "050.0"), {{CCENTRE2, 30994}}},
    {"Ccentre2AbsentAct2Given", {{ACT2, "2A"}}, {{CCENTRE2, 30995}}},
    {"Ccentre3NotListed", group_3("2B", "12", "050.0"), {{CCENTRE3, 31000}}},
    {"Ccentre3GivenAct3Absent", group_3("XX", "05", "050.0"), {{CCENTRE3, 31001}}},
    {"Ccentre3AbsentAct3Given", {{ACT3, "2A"}}, {{CCENTRE3, 31002}}},
    {"Ccprop1Zero", {{CCPROP1, "000.0"}}, {{CCPROP1, 30991}}},
    {"Ccprop1ZeroFormIgnored", {{CCPROP1, "000.0"}}, {{CCPROP1, 31017}}, {}, {30991}},
    {"Ccprop1Short", {{CCPROP1, "99.7"}}, {{CCPROP1, 30991}}},
    {"Ccprop1Low", {{CCPROP1, "099.6"}}, {{CCPROP1, 31017}}},
    {"Ccprop1LowestSum", {{CCPROP1, "099.7"}}, {}},
    {"SumUpTo100.3", group_2("2B", "05", "050.2", "050.1"), {}},
    {"SumUpTo100.4", group_2("2B", "05", "050.2", "050.2"), {{CCPROP1, 31017}}},
    {"SumUpTo99.7", group_3("2B", "05", "099.6", "000.1"), {}},
    {"SumUpTo99.6", group_2("2B", "05", "049.6"), {{CCPROP1, 31017}}},
    {"SumReadsAWrongCcprop2", group_2("2B", "05", "49.6"), {{CCPROP1, 31017}, {CCPROP2, 30996}}},
    {"SumReadsTheLeadingNumber", group_2("2B", "05", "50.0"), {{CCPROP2, 30996}}},
    {"SumReadsAnExponent", {{CCPROP1, "1e2"}}, {}, {}, {30991}},
    {"SumReadsALeadingBlank", {{CCPROP1, " 99.8"}}, {}, {}, {30991}},
    {"Ccprop2Form", group_2("2B", "05", "50.00"), {{CCPROP2, 30996}}},
    {"Ccprop2GivenCentreAbsent", {{CCPROP2, "000.1"}}, {{CCPROP2, 30997}}},
    {"Ccprop2AbsentCentreGiven", group_2("2B", "05", "XXXXX", "100.0"), {{CCPROP2, 30998}}},
    {"Ccprop3Form", group_3("2B", "05", "050,0"), {{CCPROP3, 31003}}},
    {"Ccprop3GivenCentreAbsent", group_3("XX", "XX", "050.0"), {{CCPROP3, 31004}}},
    {"Ccprop3AbsentCentreGiven", group_3("2B", "05", "XXXXX", "100.0"), {{CCPROP3, 31005}}},
};
INSTANTIATE_TEST_SUITE_P(Activities, ContractRules, testing::ValuesIn(activity_cases),
                         [](const testing::TestParamInfo<RuleCase> &i) {
                           // GoogleTest does not allow dots in a parameter name, so SumUpTo100.3
                           // becomes SumUpTo100_3. Two names that differ only in that character
                           // would collide.
                           std::string name = i.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// Each handler tests its rules in its own order: ignoring the rule reported
// brings out the next failing one, until none is left.
struct OrderCase {
  const char *name;
  std::vector<Change> changes;
  std::vector<uint32_t> countries;
  uint32_t field;
  std::vector<uint32_t> rules;  // reported in turn as each is ignored; then 0
};

// Each row breaks several rules of one field at once. The 14-character STAFFID mixes X and a digit
// at its start, has letters for the institution code and the serial number, and fails the check
// digit and the length. ENDCON 20070801 lies after 20070731 and before its STARTCON of 20070802,
// and is not the 99991231 that RECID 06926 asks for. The rules stand in the order in which the
// handler tests them, so reordering a handler changes its row.
const OrderCase order_cases[] = {
    {"Recid", terms_3({{RECID, "06926"}}), {}, RECID, {30942, 30943, 31016}},
    {"Staffid", {{STAFFID, "X1ZZZZZZZZZZZZ"}}, {}, STAFFID, {30946, 30947, 30948, 30949, 32388}},
    {"Tchwlh", non_academic({{TCHWLH, "1"}}), {E}, TCHWLH, {30964, 31013}},
    {"Pscag", {{PSCAG, "XXXXX"}}, {}, PSCAG, {30970, 31009}},
    {"Salref", {{SPOINT, "I04"}, {SALREF, "0000000"}}, {}, SALREF, {30977, 31021, 31022}},
    {"Endcon",
     {{RECID, "06926"}, {CONTID, "1"}, {STARTCON, "20070802"}, {ENDCON, "20070801"}},
     {},
     ENDCON,
     {30988, 31011, 31020}},
    {"Ccprop1", {{CCPROP1, "000.0"}}, {}, CCPROP1, {30991, 31017}},
};

void PrintTo(const OrderCase &c, std::ostream *os) {
  *os << c.name;
}

class ContractRuleOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ContractRuleOrder, IgnoringARuleRevealsTheNext) {
  const OrderCase &c = GetParam();
  std::vector<int32_t> ignored;
  std::vector<uint32_t> reported;
  // One pass more than there are rules: the last, with all of them ignored, must report 0. For
  // Ccprop1 the three passes give 30991, 31017 and 0.
  for (size_t step = 0; step <= c.rules.size(); ++step) {
    RuleCase rc{c.name, c.changes, {}, c.countries, ignored};
    load_case(rc);
    validated_field = c.field;
    uint32_t rule = contract_fields[c.field].handler();
    reported.push_back(rule);
    ignored.push_back((int32_t)rule);
  }
  std::vector<uint32_t> expected = c.rules;
  expected.push_back(0);
  EXPECT_EQ(reported, expected);
}

INSTANTIATE_TEST_SUITE_P(Handlers, ContractRuleOrder, testing::ValuesIn(order_cases),
                         [](const testing::TestParamInfo<OrderCase> &i) { return i.param.name; });

// The reported text and severity of a few rules whose messages are easy to
// get wrong.
struct MessageCase {
  std::vector<Change> changes;
  std::vector<uint32_t> countries;
  uint32_t field;
  uint32_t rule;
  uint32_t severity;
  const char *message;
};

TEST(ContractRuleMessages, TextAndSeverityAsReported) {
  // The texts are compared character by character, odd punctuation included: the opening
  // apostrophe of 30969, the double blank in 30963 and the closing ".," of 30981 and 30983.
  // Tidying one here makes the test fail. Rule 31022 carries severity 9, the other rules here 99.
  const MessageCase cases[] = {
      {{{SALREF, "0000500"}},
       {},
       SALREF,
       31022,
       9,
       "If this field is <0001000 is the annual full-time equivalent salary being returned?"},
      {{{PSCAG, "50.0"}},
       {},
       PSCAG,
       30969,
       99,
       "'This field must be a 5 character code with one decimal place in the format nnn.n in "
       "the range 000.0 to 100.0"},
      {{{TCHWLH, "X"}},
       {W},
       TCHWLH,
       30963,
       99,
       "If ((ACT1 or ACT2 or ACT3 =2A) and TERMS<>3) for this contract  and the institution is "
       "Welsh then this field must not be X."},
      {{{NHSCONGR, "XX"}},
       {},
       NHSCONGR,
       30981,
       99,
       "If ((NHSCON=1,2 or 3) and (HSPEC=01-13 or 21) and TERMS<>3) for this contract then this "
       "field must not be XX.,"},
      {{{HSPEC, "XX"}},
       {},
       HSPEC,
       30983,
       99,
       "If ((NHSCON=1,2 or 3) and TERMS<>3) for this contract then this field must not be XX.,"},
      {{{STAFFID, "XX10010000012"}},
       {},
       STAFFID,
       30949,
       99,
       "Character 13 of this field must pass the checksum test given in the coding manual."},
  };
  for (const MessageCase &c : cases) {
    // The failures stay empty because only the one handler is called; handler_report then still
    // holds that field's report when it is checked, and other fields upset by the change do not
    // matter.
    load_case(RuleCase{"", c.changes, {}, c.countries});
    validated_field = c.field;
    EXPECT_EQ(contract_fields[c.field].handler(), c.rule);
    EXPECT_EQ(handler_report.severity, c.severity) << c.rule;
    EXPECT_STREQ(handler_report.rule_message, c.message);
  }
}

// Every case of the tables above.
std::vector<RuleCase> every_case() {
  // A case table added above must be joined here as well, or the two table tests know nothing of
  // its cases. order_cases has another type and stays out.
  std::vector<RuleCase> cases;
  for (const auto &table :
       {std::vector<RuleCase>(std::begin(identification_cases), std::end(identification_cases)),
        std::vector<RuleCase>(std::begin(terms_cases), std::end(terms_cases)),
        std::vector<RuleCase>(std::begin(salary_cases), std::end(salary_cases)),
        std::vector<RuleCase>(std::begin(nhs_date_cases), std::end(nhs_date_cases)),
        std::vector<RuleCase>(std::begin(activity_cases), std::end(activity_cases))})
    cases.insert(cases.end(), table.begin(), table.end());
  return cases;
}

// Every rule of the table fails in some case, under the field of its row, and
// every failure of a case is of a rule of the failing field.
TEST(ContractRuleTable, EveryRuleIsReachedByItsField) {
  // Works on the tables alone and runs no handler. That a listed failure really occurs is shown by
  // ContractRules, which runs the same cases.
  const std::vector<RuleCase> cases = every_case();
  for (const RuleRow &row : rule_rows) {
    bool reached = false;
    for (const RuleCase &c : cases)
      for (const Failure &f : c.failures)
        reached = reached || f == Failure{row.field - 1, row.rule};
    EXPECT_TRUE(reached) << row.rule;
  }
  for (const RuleCase &c : cases)
    for (const Failure &f : c.failures) {
      // For a rule it cannot find, rule_row_index must give a number not below RULE_COUNT, so the
      // assertion has to come before i is used as an index.
      const uint32_t i = rule_row_index(rule_rows, RULE_COUNT, f.rule);
      ASSERT_LT(i, RULE_COUNT) << c.name << " " << f.rule;
      EXPECT_EQ(rule_rows[i].field, f.field + 1) << c.name << " " << f.rule;
    }
}

// The rows' countries against the cases, each rerun with the other rules of
// its field named with -j: a rule checked whatever the country switch fails
// without one; a rule that needs a switch fails under each of its switches
// alone, and under no other switch nor without one.
TEST(ContractRuleTable, CountriesAsTheRowsSay) {
  const std::vector<RuleCase> cases = every_case();
  for (const RuleRow &row : rule_rows) {
    const Failure failure{row.field - 1, row.rule};
    bool without_switch = false;
    for (const RuleCase &c : cases) {
      if (std::find(c.failures.begin(), c.failures.end(), failure) == c.failures.end()) continue;
      RuleCase alone = c;
      // A handler returns the first rule that fails. With TCHWLH 1 in a non-academic contract
      // under England, 30964 would hide 31013, so the field's other rules are ignored and this one
      // is tested by itself.
      for (const RuleRow &other : rule_rows)
        if (other.field == row.field && other.rule != row.rule)
          alone.ignored.push_back((int32_t)other.rule);
      // g = 0 stands for no country switch, each other value for that switch alone, in place of
      // the case's own countries. A country numbered above COUNTRY_NORTHERN_IRELAND would not be
      // tried.
      for (uint32_t g = 0; g <= COUNTRY_NORTHERN_IRELAND; ++g) {
        alone.countries = g == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{g};
        load_case(alone);
        validated_field = failure.field;
        const bool failed = contract_fields[failure.field].handler() == row.rule;
        if (g == 0) without_switch = without_switch || failed;
        // Empty countries mean a rule that needs no switch; the run without one has settled it, so
        // the loop ends after its first pass.
        if (row.countries[0] == '\0') break;
        // countries is a text of digits, one for each country, so '0' + g holds only for numbers
        // up to 9. Without a switch the rule is not expected to fail.
        const bool needed = g != 0 && strchr(row.countries, (int)('0' + g)) != nullptr;
        EXPECT_EQ(failed, needed) << c.name << " under -g" << g;
      }
    }
    // For a rule without countries one case that fails without a switch is enough; for a rule with
    // countries no case may do so.
    EXPECT_EQ(without_switch, row.countries[0] == '\0') << row.rule;
  }
}

}  // namespace
