// dorv-summary's explanations of real runs: the damage an export does to a
// whole file, named once; a list rule's allowed codes and the code a value
// was meant to be; and the JSON summary of the same run, checked against
// its schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

std::string slurp_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The comma-separated file with field n (from 1) of each line, or of the
// first line only, changed by the function.
template <typename Change>
std::string with_field(const std::string &data, int n, bool every_line, Change change) {
  std::istringstream in(data);
  std::string line, out;
  for (bool first = true; std::getline(in, line); first = false) {
    if (first || every_line) {
      size_t start = 0;
      for (int i = 1; i < n; ++i) start = line.find(',', start) + 1;
      const size_t end = line.find(',', start);
      line.replace(start, end - start, change(line.substr(start, end - start)));
    }
    out += line + "\n";
  }
  return out;
}

std::string field_of_first_line(const std::string &data, int n) {
  std::string first;
  with_field(data, n, false, [&first](const std::string &value) { return first = value; });
  return first;
}

std::string without_leading_zeros(const std::string &value) {
  return value.substr(value.find_first_not_of('0'));
}

// 20020810 as 10/08/2002.
std::string day_first(const std::string &yyyymmdd) {
  return yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(0, 4);
}

// The text of the element with the id, "" when the page has none.
std::string page_value(const std::string &page, const std::string &id) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("id=\"" + id + "\">([^<]*)<"))) return "";
  return m[1];
}

size_t occurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
  return text;
}

// Runs the program with -uc on the data and makes the page (and the JSON
// summary) of its report, with the build's rule metadata beside it.
RunResult summarise_run(const WorkDir &dir, const std::string &code, const std::string &data,
                        std::vector<std::string> switches, std::vector<std::string> summary_args) {
  dir.copy_shipped_data(code);
  dir.write(code + "rm.csv", slurp_file(build_data_dir() + "/" + code + "rm.csv"));
  dir.write("data.csv", data);
  switches.insert(switches.begin(), "data.csv");
  switches.push_back("-uc");
  const RunResult run = dir.run(code, switches);
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run;
  summary_args.insert(summary_args.begin(), code + ".err");
  return dir.run("dorv-summary", summary_args);
}

const char CONTRACT_FIELD_NAMES[] =
    "RECID,INSTID,CAMPID,STAFFID,CONTID,TERMS,MOEMP,ACEMPFUN,CONFTE,TCHWLH,GRADE,SMPH,SOBS,"
    "PSCAG,SSOBS,SPOINT,SALREF,NHSCON,NHSCONGR,HSPEC,HEIJOINT,STARTCON,ENDCON,ACT1,CCENTRE1,"
    "CCPROP1,ACT2,CCENTRE2,CCPROP2,ACT3,CCENTRE3,CCPROP3\n";

struct Damage {
  const char *name;
  const char *code;   // the program the file is checked with
  std::string data;   // the contract sample, damaged
  const char *kind;   // the id of the one finding expected
  std::string words;  // what the finding says
};

const std::string CONTRACT = shipped_file("sample-contract.csv");
const std::string INSTID = field_of_first_line(CONTRACT, 2);
const std::string STARTCON = field_of_first_line(CONTRACT, 22);

class SummaryDamage : public testing::TestWithParam<Damage> {};

TEST_P(SummaryDamage, IsNamedOnceAboveTheDetails) {
  const Damage &d = GetParam();
  WorkDir dir;
  const RunResult made = summarise_run(dir, d.code, d.data, {"-g1"}, {});
  ASSERT_EQ(made.status, 0) << made;
  const std::string page = dir.read(std::string(d.code) + ".html");
  const std::regex finding("<li id=\"damage-([a-z-]+)\">([^<]*)</li>");
  std::vector<std::string> kinds;
  std::string text;
  for (std::sregex_iterator i(page.begin(), page.end(), finding), end; i != end; ++i) {
    kinds.push_back((*i)[1]);
    text = (*i)[2];
  }
  ASSERT_EQ(kinds, std::vector<std::string>{d.kind}) << page;
  EXPECT_NE(text.find(d.words), std::string::npos) << text;
  const size_t damage = page.find("<ul id=\"damage\">");
  EXPECT_LT(damage, page.find("<h2>Failures per rule</h2>"));
  EXPECT_LT(damage, page.find("<h2>Data structure errors</h2>"));
}

INSTANTIATE_TEST_SUITE_P(
    Exports, SummaryDamage,
    testing::Values(
        Damage{"HeaderRow", "57026", CONTRACT_FIELD_NAMES + CONTRACT, "header-row",
               "The first record looks like a header row: 31 of its values are field names "
               "(RECID, INSTID, CAMPID, ...)"},
        Damage{"LeadingZeros", "57026", with_field(CONTRACT, 2, true, without_leading_zeros),
               "leading-zeros",
               "12 records hold codes that lost their leading zeros (INSTID " +
                   without_leading_zeros(INSTID) + ": " + INSTID + ")"},
        Damage{"DateForm", "57026", with_field(CONTRACT, 22, false, day_first), "date-form",
               "1 record holds dates in another form than YYYYMMDD (STARTCON " +
                   day_first(STARTCON) + ": " + STARTCON + ")"},
        Damage{"ByteOrderMark", "57026", "\xEF\xBB\xBF" + CONTRACT, "byte-order-mark",
               "The file begins with a byte-order mark"},
        Damage{"Tabs", "57026", replaced(CONTRACT, ",", "\t"), "tabs",
               "1 line holds tabs, so the file looks tab-separated but was checked as "
               "comma-separated: run the validator with -tt"},
        Damage{"WrongProgram", "57025", CONTRACT, "same-rules",
               "Every one of the 12 records fails the same "}),
    [](const testing::TestParamInfo<Damage> &i) { return std::string(i.param.name); });

TEST(SummaryDamage, NamesNothingMoreForFilesWithTheirOwnFaults) {
  const struct {
    const char *sample;
    std::vector<std::string> kinds;
  } cases[] = {
      {"sample-contract.csv", {}},
      // The mistakes sample's one date in another form is its only damage.
      {"sample-contract-mistakes.csv", {"date-form"}},
  };
  for (const auto &c : cases) {
    WorkDir dir;
    const RunResult made = summarise_run(dir, "57026", shipped_file(c.sample), {"-g1"}, {});
    ASSERT_EQ(made.status, 0) << made;
    const std::string page = dir.read("57026.html");
    const std::regex finding("<li id=\"damage-([a-z-]+)\">");
    std::vector<std::string> kinds;
    for (std::sregex_iterator i(page.begin(), page.end(), finding), end; i != end; ++i)
      kinds.push_back((*i)[1]);
    EXPECT_EQ(kinds, c.kinds) << c.sample;
    EXPECT_EQ(page.find("<ul id=\"damage\">") == std::string::npos, c.kinds.empty()) << c.sample;
  }
}

}  // namespace

// Checks a JSON summary against its schema with Python's jsonschema, then
// runs the script's lines on it (`summary`, the summary read as UTF-8): with
// the python3 of the PATH, else with the system's own (/usr/bin/python3),
// where Debian's python3-jsonschema lands when another Python comes first
// on the PATH. Status 77 or 127 from both: no Python with jsonschema.
static RunResult run_json_checker(const WorkDir &dir, const char *facts, const std::string &json,
                                  const std::string &schema) {
  const std::string script = std::string(R"(
import json, sys
try:
    import jsonschema
except ImportError:
    sys.exit(77)
with open(sys.argv[2], encoding="utf-8") as f:
    schema = json.load(f)
with open(sys.argv[1], "rb") as f:
    summary = json.loads(f.read().decode("utf-8"))
jsonschema.validate(summary, schema, cls=jsonschema.Draft202012Validator)
)") + facts;
  RunResult result;
  for (const char *python : {"python3", "/usr/bin/python3"}) {
    result = dir.run_command(python, {"python3", "-c", script, json, schema});
    if (result.status != 77 && result.status != 127) break;
  }
  return result;
}

// Facts of a JSON summary that run_json_checker has checked against its
// schema, as "name=value" lines.
const char JSON_FACTS[] = R"(
rules = {r["rule"]: r for r in summary["rules"]}
print("verdict=" + summary["verdict"]["line"])
print("errors=%d" % summary["errors"])
print("records=%d" % summary["records"])
print("country=" + ",".join(c["name"] for c in summary["countries"]))
print("rules=%d" % len(rules))
print("damage=" + ",".join(d["kind"] for d in summary["damage"]))
print("allowed=%d" % len(rules[30944]["allowed"]))
print("catalogue=" + rules[30944]["catalogue"].split("#")[1])
for r in summary["rules"]:
    for e in r["examples"]:
        if "advice" in e:
            print("advice %d %s=%s" % (r["rule"], e["value"], e["advice"]))
fix = summary["records_to_fix"]
print("records to fix=%d, advice in %d" % (len(fix["records"]), sum(
    1 for r in fix["records"] for f in r["failures"] if "advice" in f)))
)";

TEST(SummaryOfAFaultyRun, PageAndJsonExplainEachFailure) {
  WorkDir dir;
  // The mistakes sample with an institution code that lost its zeros in
  // the first record, and a staff identifier without its check character
  // in the second.
  std::string data = shipped_file("sample-contract-mistakes.csv");
  const std::string instid = field_of_first_line(data, 2);
  data = with_field(data, 2, false, without_leading_zeros);
  const size_t second = data.find('\n') + 1;
  const size_t staff_id = data.find(',', data.find(',', data.find(',', second) + 1) + 1) + 1;
  const std::string twelve = data.substr(staff_id, 12);
  data.erase(staff_id + 12, 1);
  const RunResult made = summarise_run(dir, "57026", data, {"-g1"}, {"--json"});
  ASSERT_EQ(made.status, 0) << made;
  const std::string page = dir.read("57026.html");

  // The list rule's codes, folded, with their descriptions.
  const std::string entries = shipped_file("57026va.csv");
  size_t codes = 0;
  for (size_t p = entries.find("INSTID,"); p != std::string::npos;
       p = entries.find("\nINSTID,", p + 1))
    ++codes;
  const size_t section = page.find("<section id=\"rule-030944\">");
  ASSERT_NE(section, std::string::npos);
  const std::string rule = page.substr(section, page.find("</section>", section) - section);
  EXPECT_NE(rule.find("<details class=\"codes\"><summary>The " + std::to_string(codes) +
                      " allowed codes of INSTID in 57026va.csv</summary>"),
            std::string::npos);
  EXPECT_NE(rule.find("<td class=\"v\">" + instid + "</td><td>Institution " + instid + "</td>"),
            std::string::npos);
  EXPECT_NE(rule.find("#rule-30944\">030944</a>"), std::string::npos);
  const std::string meant = "did you mean " + instid + " (Institution " + instid + ")?";
  EXPECT_NE(rule.find("&lt;" + without_leading_zeros(instid) + "&gt;<span class=\"advice\">" +
                      meant + "</span>"),
            std::string::npos);
  // The missing check character is named; a wrong one is not guessed.
  const std::string missing = "the 13th, its check character, is missing";
  EXPECT_NE(page.find("&lt;" + twelve +
                      "&gt;<span class=\"advice\">this staff identifier has "
                      "12 characters: " +
                      missing),
            std::string::npos);
  EXPECT_NE(page.find("&lt;0911446623371&gt;</td>"), std::string::npos);

  // The JSON summary of the same run says the same, in its schema.
  const RunResult facts =
      run_json_checker(dir, JSON_FACTS, dir.file("57026.json"),
                       std::string(SOURCE_DOCS_DIR) + "/summary-json.schema.json");
  if (facts.status == 77 || facts.status == 127)
    GTEST_SKIP() << "python3 with jsonschema is needed to check the JSON summary";
  ASSERT_EQ(facts.status, 0) << facts;
  const std::string errors = page_value(page, "errors");
  EXPECT_EQ(
      facts.out,
      "verdict=Not ready to submit: " + errors + " errors in " +
          page_value(page, "failing-records") + " records\nerrors=" + errors +
          "\nrecords=" + page_value(page, "records") +
          "\ncountry=England\nrules=" + std::to_string(occurrences(page, "<section id=\"rule-")) +
          "\ndamage=leading-zeros,date-form\nallowed=" + std::to_string(codes) +
          "\ncatalogue=rule-30944\nadvice 30944 " + without_leading_zeros(instid) + "=" + meant +
          "\nadvice 30949 " + twelve + "=this staff identifier has 12 characters: " + missing +
          // The sample's ACT1 value with a blank before it.
          "\nadvice 30989  9=did you mean 9 (Operative and elementary)?" +
          "\nrecords to fix=" + page_value(page, "failing-records") + ", advice in 3\n");
}

const char PERSON_HEADER[] = "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n";

// A person report's failure line of the check-character rule.
std::string check_character_failure(int line, const char *id) {
  char text[160];
  snprintf(text, sizeof text,
           "%08d,\"%s\",003,STAFFID,030893,0099,\"<%s>\",\"Character 13 of this field must pass "
           "the checksum test.\"\n",
           line, id, id);
  return text;
}

TEST(SummaryJson, HoldsTheProgressAndTheNamesAsUtf8) {
  WorkDir dir;
  dir.write("old.err", std::string(PERSON_HEADER) + check_character_failure(1, "0910022423756") +
                           check_character_failure(5, "0910022423757"));
  dir.write("57025.err", std::string(PERSON_HEADER) + check_character_failure(1, "0910022423756") +
                             check_character_failure(2, "0910022423758"));
  // The data file's name in UTF-8 and a Latin-1 byte, as a run records it.
  dir.write("57025.INF",
            "[Args]\nArg000=57025\nArg001=\xC5\x81\xC3\xB3"
            "d\xC5\xBA caf\xE9.csv\nArg002=-uc\nArg003=-g3\n"
            "[Main]\nNumberOfRecords=6\nNumberOfErrors=2\nNumberOfWarnings=0\n");
  const RunResult made =
      dir.run("dorv-summary", {"--json", "run.json", "57025.err", "--since", "old.err"});
  ASSERT_EQ(made.status, 0) << made;
  const RunResult facts = run_json_checker(
      dir, R"(
p = summary["progress"]
sys.stdout.buffer.write(("%s|%s|%d %d %d|%s\n" % (
    summary["data_file"], summary["countries"][0]["name"], p["fixed"], p["new"],
    p["still_open"], [f["new"] for r in summary["records_to_fix"]["records"]
                      for f in r["failures"]])).encode("utf-8"))
)",
      dir.file("run.json"), std::string(SOURCE_DOCS_DIR) + "/summary-json.schema.json");
  if (facts.status == 77 || facts.status == 127)
    GTEST_SKIP() << "python3 with jsonschema is needed to check the JSON summary";
  ASSERT_EQ(facts.status, 0) << facts;
  EXPECT_EQ(facts.out,
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA caf\\xE9.csv|Wales|1 1 1|[False, True]\n");
}

TEST(SummaryJson, GoesWhereTheCommandLineSays) {
  const struct {
    std::vector<std::string> args;
    const char *json;  // the file written
  } cases[] = {
      {{"57025.err", "--json"}, "57025.json"},
      {{"--json", "57025.err"}, "57025.json"},
      {{"57025.err", "--json", "out.json"}, "out.json"},
      {{"--json", "out.json", "57025.err"}, "out.json"},
      {{"--json", "-oout.html", "57025.err"}, "57025.json"},
  };
  for (const auto &c : cases) {
    WorkDir dir;
    dir.write("57025.err",
              std::string(PERSON_HEADER) + check_character_failure(1, "0910022423756"));
    const RunResult made = dir.run("dorv-summary", c.args);
    ASSERT_EQ(made.status, 0) << made;
    EXPECT_EQ(dir.read(c.json).compare(0, 21, "{\n\"schema_version\": 1"), 0) << made;
  }
  // Never over the report or the page.
  WorkDir dir;
  dir.write("57025.err", std::string(PERSON_HEADER));
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"57025.err", "--json", "57025.err"},
        std::vector<std::string>{"57025.err", "--json", "57025.html"},
        std::vector<std::string>{"57025.err", "--json", "--json"}}) {
    const RunResult refused = dir.run("dorv-summary", args);
    EXPECT_NE(refused.status, 0) << refused;
    EXPECT_EQ(dir.read("57025.err"), PERSON_HEADER);
  }
}
