// dorv-summary against the real validators' -uc reports: the numbers on the
// page agree with counts taken from the report, texts from the report are
// escaped, and what is not a -uc report is refused with its line named.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

struct ReportCounts {
  std::map<std::string, unsigned long> rules;   // "030949" -> failures
  std::map<std::string, unsigned long> fields;  // "004" -> failures
  unsigned long lines = 0;                      // failure lines
  unsigned long records = 0;                    // distinct line numbers
};

// Counts of a report whose identifiers and values hold no ",\"<": each
// failure line read from its first ",\"<" backwards (severity, rule, name,
// field number).
ReportCounts count_report(const std::string &report) {
  ReportCounts c;
  std::istringstream in(report);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.size() < 9 || line[8] != ',' || line.find_first_not_of("0123456789") != 8) continue;
    const size_t value = line.find(",\"<");
    if (value == std::string::npos || value < 16) continue;
    const std::string rule = line.substr(value - 11, 6);
    const size_t name = line.rfind(',', value - 13);
    const std::string field = line.substr(name - 3, 3);
    ++c.rules[rule];
    ++c.fields[field];
    ++c.lines;
    if (line.substr(0, 8) != last) ++c.records;
    last = line.substr(0, 8);
  }
  return c;
}

// The counts in the rows of a page's table ("rule" or "field").
std::map<std::string, unsigned long> page_counts(const std::string &page, const std::string &kind) {
  std::map<std::string, unsigned long> counts;
  const std::regex row("<tr id=\"" + kind + "-row-([0-9]+)\">.*?<td class=\"n count\">([0-9]+)<");
  for (std::sregex_iterator i(page.begin(), page.end(), row), end; i != end; ++i)
    counts[(*i)[1]] = std::stoul((*i)[2]);
  return counts;
}

// The text of the element with the id, "" when the page has none.
std::string page_value(const std::string &page, const std::string &id) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("id=\"" + id + "\">([^<]*)<"))) return "";
  return m[1];
}

std::string info_value(const std::string &info, const std::string &key) {
  std::smatch m;
  if (!std::regex_search(info, m, std::regex("\n" + key + "=([^\n]*)"))) return "";
  return m[1];
}

size_t occurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// A shipped sample with lines put in after its second line.
std::string sample_with(const std::string &sample, const std::string &after_second_line) {
  std::string data = shipped_file(sample);
  data.insert(data.find('\n', data.find('\n') + 1) + 1, after_second_line);
  return data;
}

RunResult summarise(const WorkDir &dir, const std::vector<std::string> &args) {
  return dir.run("dorv-summary", args);
}

// Runs a validator with -uc on a data file and makes the page of its report.
std::string page_of_run(const WorkDir &dir, const std::string &code, const std::string &data,
                        std::vector<std::string> switches) {
  dir.copy_shipped_data(code);
  switches.insert(switches.begin(), data);
  switches.push_back("-uc");
  RunResult run = dir.run(code, switches);
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run;
  RunResult made = summarise(dir, {code + ".err"});
  EXPECT_EQ(made.status, 0) << made;
  return dir.read(code + ".html");
}

// The page agrees with the report and the information file of the run.
void expect_page_matches_run(const WorkDir &dir, const std::string &code, const std::string &page) {
  const ReportCounts report = count_report(dir.read(code + ".err"));
  const std::string info = dir.read(code + ".INF");
  ASSERT_FALSE(report.rules.empty());
  EXPECT_EQ(page_counts(page, "rule"), report.rules);
  EXPECT_EQ(page_counts(page, "field"), report.fields);
  EXPECT_EQ(page_value(page, "failure-lines"), std::to_string(report.lines));
  EXPECT_EQ(page_value(page, "failing-records"), std::to_string(report.records));
  EXPECT_EQ(page_value(page, "records"), info_value(info, "NumberOfRecords"));
  EXPECT_EQ(page_value(page, "errors"), info_value(info, "NumberOfErrors"));
  EXPECT_EQ(page_value(page, "warnings"), info_value(info, "NumberOfWarnings"));
  // The chart along the file holds every failure line once.
  unsigned long along = 0;
  const std::regex column("<title>lines [0-9]+ to [0-9]+: ([0-9]+) failures?</title>");
  for (std::sregex_iterator i(page.begin(), page.end(), column), end; i != end; ++i)
    along += std::stoul((*i)[1]);
  EXPECT_EQ(along, report.lines);
  // One examples table per rule, with at most ten rows each.
  size_t example_rows = 0;
  for (const auto &rule : report.rules) example_rows += rule.second < 10 ? rule.second : 10;
  EXPECT_EQ(occurrences(page, "<table class=\"examples\">"), report.rules.size());
  const size_t examples = page.find("<h2>The first failures of each rule</h2>");
  ASSERT_NE(examples, std::string::npos);
  EXPECT_EQ(occurrences(page.substr(examples), "<tr><td class=\"n\">"), example_rows);
  EXPECT_EQ(page.find("count-mismatch"), std::string::npos);
}

struct Sample {
  const char *name;
  const char *code;
  const char *file;
  const char *first_value;  // the value of the report's first failure, as the page shows it
  const char *long_text;    // what the first failing rule's long text adds to its text
};

// The long text of both records' check-character rule (30949, 30893): it
// repeats the rule's text, and the page shows only what follows.
const char CHECK_CHARACTER_LONG_TEXT[] =
    "Character 13 of this field must pass the checksum test given in the coding manual. A wrong "
    "check character usually means a mistyped digit: compare the identifier with the one held in "
    "the staff record.";
const char CHECK_CHARACTER_LONG_TEXT_REST[] =
    "A wrong check character usually means a mistyped digit: compare the identifier with the one "
    "held in the staff record.";

class SummaryOfSample : public testing::TestWithParam<Sample> {};

TEST_P(SummaryOfSample, CountsAgreeWithTheReport) {
  const Sample &s = GetParam();
  WorkDir dir;
  dir.write(s.file, shipped_file(s.file));
  const std::string page = page_of_run(dir, s.code, s.file, {});
  expect_page_matches_run(dir, s.code, page);
  EXPECT_EQ(page_value(page, "data-file"), s.file);
  EXPECT_NE(page.find(s.first_value), std::string::npos);
  // The long text beside the report's own, in the table and the rule's section.
  EXPECT_NE(page.find(std::string("<div class=\"long\">") + s.long_text + "</div>"),
            std::string::npos);
  EXPECT_NE(page.find(std::string("<p class=\"long\">") + s.long_text + "</p>"), std::string::npos);
  EXPECT_EQ(page.find(CHECK_CHARACTER_LONG_TEXT), std::string::npos);
  EXPECT_EQ(page.find("long-texts-missing"), std::string::npos);
  EXPECT_NE(page.find("<svg id=\"rule-chart\""), std::string::npos);
  EXPECT_NE(page.find("<svg id=\"field-chart\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Faulty, SummaryOfSample,
    testing::Values(Sample{"Contract", "57026", "sample-contract-mistakes.csv",
                           "&lt;0911446623371&gt;", CHECK_CHARACTER_LONG_TEXT_REST},
                    Sample{"Person", "57025", "sample-person-mistakes.csv", "&lt;0910022423756&gt;",
                           CHECK_CHARACTER_LONG_TEXT_REST}),
    [](const testing::TestParamInfo<Sample> &i) { return std::string(i.param.name); });

// Runs that did not end as usual: the page says how they ended.
struct UnusualRun {
  const char *name;
  const char *code;
  const char *sample;
  const char *after_second_line;  // put into the sample
  std::vector<std::string> switches;
  bool has_totals;  // the information file holds the run's totals
  std::vector<std::pair<std::string, std::string>> values;  // element id, text
  const char *text;                                         // shown on the page
};

class SummaryOfUnusualRun : public testing::TestWithParam<UnusualRun> {};

TEST_P(SummaryOfUnusualRun, SaysHowItEnded) {
  const UnusualRun &run = GetParam();
  WorkDir dir;
  dir.write("data.csv", sample_with(run.sample, run.after_second_line));
  const std::string page = page_of_run(dir, run.code, "data.csv", run.switches);
  if (run.has_totals) expect_page_matches_run(dir, run.code, page);
  for (const auto &value : run.values)
    EXPECT_EQ(page_value(page, value.first), value.second) << value.first;
  EXPECT_NE(page.find(run.text), std::string::npos) << run.text;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SummaryOfUnusualRun,
    testing::Values(
        // Under -y the report holds the structure errors between the failure
        // lines, one of them over three lines.
        UnusualRun{"StructureErrorsAllowed",
                   "57026",
                   "sample-contract-mistakes.csv",
                   "57026,\x01"
                   "bad\n\n",
                   {"-y"},
                   true,
                   {{"structure-errors", "3"}},
                   "Illegal character (\\x01) in Data File, Line 3 at position 7. Processing "
                   "terminated due to illegal character."},
        // Without -y the run ends at the structure error and the information
        // file has no totals: the page counts from the report.
        UnusualRun{
            "StoppedByAStructureError",
            "57025",
            "sample-person-mistakes.csv",
            "\n",
            {},
            false,
            {{"records", "not recorded"}, {"errors", "not counted"}, {"structure-errors", "1"}},
            "the run was stopped before its end by a data structure error: Zero length "
            "line(ln= 00000003) in Data File."},
        UnusualRun{"ErrorLimitReached",
                   "57026",
                   "sample-contract-mistakes.csv",
                   "",
                   {"-e3"},
                   true,
                   {{"errors", "3"}},
                   "id=\"error-limit\">The run stopped at its limit of 3 errors"}),
    [](const testing::TestParamInfo<UnusualRun> &i) { return std::string(i.param.name); });

// The page's headline and the verdict line: "Ready to submit" only for a run
// that its information file shows finished, read records, found no error and
// had a country switch; every run that stopped says it did not finish, and
// why where the files tell.
struct Headline {
  const char *name;
  const char *code;
  const char *sample;             // "" for an empty data file
  size_t first_lines;             // of the sample kept, 0 for all
  const char *after_second_line;  // put into the sample
  std::vector<std::string> switches;
  const char *removed;  // a file taken away before the run ("" for none)
  bool cut_report;      // the report may hold only 1,024 bytes (a full disk)
  bool info_removed;    // the information file taken away after the run
  const char *tone;     // the headline's class
  const char *verdict;  // the line on standard output
  const char *text;     // the headline, without its markup
  std::vector<std::pair<std::string, std::string>> values;  // element id, text
  const char *also = "";                                    // shown on the page too
};

// The headline's class and its text without markup.
std::pair<std::string, std::string> headline(const std::string &page) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("<p class=\"([a-z-]+)\" id=\"verdict\">(.*?)</p>")))
    return {"", ""};
  return {m[1], std::regex_replace(std::string(m[2]), std::regex("<[^>]*>"), "")};
}

// The first lines of a text (all for 0).
std::string first_lines(const std::string &text, size_t lines) {
  size_t end = 0;
  for (size_t i = 0; i < lines; ++i) {
    end = text.find('\n', end);
    if (end == std::string::npos) return text;
    ++end;
  }
  return lines == 0 ? text : text.substr(0, end);
}

// Rule metadata of two rules tied to countries and one that is not, for the
// page to name the rules a run without a country switch did not check.
std::string rule_metadata(const std::string &code) {
  return code == "57026" ? "# rules\nrule,field,name,severity,countries,list\n"
                           "30944,2,INSTID,error,,INSTID\n30964,10,TCHWLH,error,124,\n"
                           "31016,1,RECID,warning,1,\n"
                         : "rule,field,name,severity,countries,list\n30901,7,ETHNIC,error,134,\n"
                           "30924,18,ABLWELSH,error,124,\n30893,3,STAFFID,error,,\n";
}

class SummaryHeadline : public testing::TestWithParam<Headline> {};

TEST_P(SummaryHeadline, SaysHowTheRunEnded) {
  const Headline &h = GetParam();
  if (h.cut_report && under_launcher())
    GTEST_SKIP() << "a file-size limit does not reach a launched program";
  WorkDir dir;
  dir.copy_shipped_data(h.code);
  dir.write(std::string(h.code) + "rm.csv", rule_metadata(h.code));
  dir.write("data.csv",
            h.sample[0] == '\0'
                ? ""
                : first_lines(sample_with(h.sample, h.after_second_line), h.first_lines));
  if (h.removed[0] != '\0') dir.remove(h.removed);
  if (h.cut_report)
    dir.set_child_setup([] {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {1024, 1024};
      return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
  std::vector<std::string> args = h.switches;
  args.insert(args.begin(), "data.csv");
  args.push_back("-uc");
  dir.run(h.code, args);
  dir.set_child_setup(nullptr);
  if (h.info_removed) dir.remove(std::string(h.code) + ".INF");
  RunResult made = summarise(dir, {std::string(h.code) + ".err"});
  ASSERT_EQ(made.status, 0) << made;
  EXPECT_EQ(made.out, std::string(h.verdict) + "\n");
  const std::string page = dir.read(std::string(h.code) + ".html");
  EXPECT_EQ(headline(page), std::make_pair(std::string(h.tone), std::string(h.text)));
  // The headline opens with the verdict line, but for a stop, whose reason it
  // gives at length.
  const std::string text = h.text;
  const bool stopped = text.compare(0, 22, "The run did not finish") == 0;
  if (!stopped) {
    EXPECT_EQ(text.compare(0, strlen(h.verdict), h.verdict), 0);
  }
  const bool ready = std::string(h.tone) == "ready";
  EXPECT_EQ(page.find("Ready to submit") != std::string::npos, ready);
  EXPECT_EQ(page.find("did not finish") != std::string::npos, stopped);
  if (ready) {
    EXPECT_EQ(page.find("<svg"), std::string::npos);
  }
  EXPECT_NE(page.find(h.also), std::string::npos) << h.also;
  for (const auto &value : h.values)
    EXPECT_EQ(page_value(page, value.first), value.second) << value.first;
}

const char NOT_READY_TEXT[] =
    "Not ready to submit: 11 errors in 10 records. The run finished and checked its 12 records "
    "under -g1 (England): fix the records listed under Records to fix, and check the file again.";

INSTANTIATE_TEST_SUITE_P(
    Runs, SummaryHeadline,
    testing::Values(
        // The contract sample's first two records are clean under -g1.
        Headline{"CleanRun",
                 "57026",
                 "sample-contract.csv",
                 2,
                 "",
                 {"-g1"},
                 "",
                 false,
                 false,
                 "ready",
                 "Ready to submit",
                 "Ready to submit. The run finished and found no error in its 2 records under -g1 "
                 "(England).",
                 {{"records", "2"}, {"errors", "0"}}},
        // Clean, but the rules of the countries were not checked: the page
        // names them from the rule metadata.
        Headline{
            "CleanRunWithoutACountry",
            "57025",
            "sample-person.csv",
            0,
            "",
            {},
            "",
            false,
            false,
            "unsure",
            "No country was chosen: 2 rules were not checked; run again with -g1 England, -g2 "
            "Scotland, -g3 Wales or -g4 Northern Ireland",
            "No country was chosen: 2 rules were not checked; run again with -g1 England, -g2 "
            "Scotland, -g3 Wales or -g4 Northern Ireland. The run finished and checked its 12 "
            "records, but without a country switch, so the rules that depend on the "
            "institution's country were not checked (see below). Run it again with the "
            "switch of the institution's country: -g1 England, -g2 Scotland, -g3 Wales or -g4 "
            "Northern Ireland.",
            {{"records", "12"}, {"errors", "0"}},
            "<tr><td>030901</td><td>error</td><td class=\"nw\">007 ETHNIC</td><td>-g1 "
            "(England), -g3 (Wales) and -g4 (Northern Ireland)</td></tr>\n<tr><td>030924</td>"},
        Headline{"FaultyRun",
                 "57026",
                 "sample-contract-mistakes.csv",
                 0,
                 "",
                 {"-g1"},
                 "",
                 false,
                 false,
                 "not-ready",
                 "Not ready to submit: 11 errors in 10 records",
                 NOT_READY_TEXT,
                 {{"records", "12"}, {"errors", "11"}}},
        Headline{"FaultyRunWithoutACountry",
                 "57026",
                 "sample-contract-mistakes.csv",
                 0,
                 "",
                 {"-e20"},
                 "",
                 false,
                 false,
                 "not-ready",
                 "No country was chosen; not ready to submit: 11 errors in 10 records",
                 "No country was chosen; not ready to submit: 11 errors in 10 records. The run "
                 "finished and checked its 12 records, but without a country switch, so the "
                 "rules that depend on the institution's country were not checked (see below). "
                 "Run it again with the switch of the institution's country: -g1 England, -g2 "
                 "Scotland, -g3 Wales or -g4 Northern Ireland.",
                 {{"records", "12"}, {"errors", "11"}},
                 "<tr><td>031016</td><td>warning</td><td class=\"nw\">001 RECID</td><td>-g1 "
                 "(England)</td></tr>"},
        Headline{"EmptyFile",
                 "57026",
                 "",
                 0,
                 "",
                 {"-g1"},
                 "",
                 false,
                 false,
                 "not-ready",
                 "The file holds no records",
                 "The file holds no records. The run finished but read no record from its data "
                 "file: check that the right file was given and that it was saved with its rows.",
                 {{"records", "0"}}},
        // A reference file missing: the run stops before its report's header
        // and, outside batch mode, leaves no information file.
        Headline{"InternalErrorAtTheStart",
                 "57026",
                 "sample-contract.csv",
                 0,
                 "",
                 {},
                 "postcode.csv",
                 false,
                 false,
                 "not-ready",
                 "The run did not finish: it stopped during its start",
                 "The run did not finish: its report is empty, so it stopped during its start, "
                 "before it checked any line: most often a reference file it could not open, such "
                 "as postcode.csv (its console showed the reason).",
                 {{"records", "not recorded"}, {"errors", "0"}},
                 "No information file 57026.INF lies beside the report"},
        // "Can't write: 57026.err" in the middle of a line: the information
        // file holds what the start recorded.
        Headline{"InternalErrorWhileWriting",
                 "57026",
                 "sample-contract-mistakes.csv",
                 0,
                 "",
                 {},
                 "",
                 true,
                 false,
                 "not-ready",
                 "The run did not finish: it stopped while it wrote the report",
                 "The run did not finish: the report ends in a line cut short (line 8 of the "
                 "report), so the run stopped while it wrote the report: a full disk, for example. "
                 "The report names lines up to 00000006.",
                 {{"records", "not recorded"}, {"failure-lines", "6"}}},
        // The stop records no command line: the data file is the one the
        // structure error names, and nothing is counted.
        Headline{"StructureErrorStop",
                 "57026",
                 "sample-contract.csv",
                 0,
                 "57026,0144,A,0911446623371,C0000003\n",
                 {"-g1"},
                 "",
                 false,
                 false,
                 "not-ready",
                 "The run did not finish: a data structure error stopped it at line 3",
                 "The run did not finish: a data structure error stopped it at line 00000003: Only "
                 "5 fields in Line 00000003. The lines after it were not checked.",
                 {{"records", "not recorded"},
                  {"errors", "not counted"},
                  {"warnings", "not counted"},
                  {"data-file", "data.csv"},
                  {"structure-errors", "1"}}},
        Headline{"ErrorLimit",
                 "57026",
                 "sample-contract-mistakes.csv",
                 0,
                 "",
                 {"-e3", "-g1"},
                 "",
                 false,
                 false,
                 "not-ready",
                 "Stopped at the error limit of 3 after line 4: run with -e0 to see every failure",
                 "Stopped at the error limit of 3 after line 4: run with -e0 to see every failure. "
                 "The run counted 3 errors and stopped after line 00000004; the lines after it "
                 "were not checked, so the file may hold more.",
                 {{"records", "4"}, {"errors", "3"}}},
        Headline{"NoInformationFile",
                 "57026",
                 "sample-contract.csv",
                 0,
                 "",
                 {},
                 "",
                 false,
                 true,
                 "unsure",
                 "Cannot tell whether the run finished: no information file 57026.INF lies beside "
                 "the report",
                 "Cannot tell whether the run finished: no information file 57026.INF lies beside "
                 "the report, and only that file records how a run ended. Make the page in the "
                 "folder of the run, or run the validator again.",
                 {{"records", "not recorded"}, {"errors", "0"}}}),
    [](const testing::TestParamInfo<Headline> &i) { return std::string(i.param.name); });

// Identifiers, values and texts are shown as written and run nothing; the
// quotes and commas inside them do not move the columns.
TEST(SummaryPage, EscapesEveryTextOfTheReport) {
  WorkDir dir;
  dir.write("57026.err",
            "Record,ID,Contract ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n"
            "00000007,\"09<b>'&\",\",C<&>'\",004,STAFFID,030949,0099,"
            "\"<<script>alert('&')</script>\",\"x>\",\"</title><script>x</script> & 'y'\"\n"
            "00000008,\"0911446623371\",C8,024,ACT1,030989,0009,\"<\"&'>\",\"left justified\"\n");
  RunResult r = summarise(dir, {"57026.err"});
  ASSERT_EQ(r.status, 0) << r;
  const std::string page = dir.read("57026.html");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(
      page.find(">09&lt;b&gt;&#39;&amp;</td><td class=\"v\">&quot;,C&lt;&amp;&gt;&#39;&quot;<"),
      std::string::npos);
  EXPECT_NE(page.find("&lt;&lt;script&gt;alert(&#39;&amp;&#39;)&lt;/script&gt;&quot;,&quot;x&gt;<"),
            std::string::npos);
  EXPECT_NE(page.find("&lt;/title&gt;&lt;script&gt;x&lt;/script&gt; &amp; &#39;y&#39;"),
            std::string::npos);
  EXPECT_NE(page.find(">&lt;&quot;&amp;&#39;&gt;<"), std::string::npos);
  EXPECT_EQ(page_counts(page, "rule"),
            (std::map<std::string, unsigned long>{{"030949", 1}, {"030989", 1}}));
  EXPECT_EQ(page_value(page, "errors"), "1");
  EXPECT_EQ(page_value(page, "warnings"), "1");
}

TEST(SummaryPage, RefusesAPlainReportNamingItsFirstLine) {
  WorkDir dir;
  dir.write("data.csv", shipped_file("sample-contract-mistakes.csv"));
  dir.copy_shipped_data("57026");
  dir.run("57026", {"data.csv", "-x"});
  RunResult r = summarise(dir, {"57026.err"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err,
            "dorv-summary: 57026.err, line 1: not the header of a -uc error report (run the "
            "validator with -uc)\n");
  EXPECT_FALSE(dir.exists("57026.html"));
}

// The fields of one CSV line (RFC 4180: a quoted field's quotes doubled);
// empty when the line is not CSV.
std::vector<std::string> csv_fields(const std::string &line) {
  std::vector<std::string> fields(1);
  size_t p = 0;
  while (p <= line.size()) {
    std::string &field = fields.back();
    if (p < line.size() && line[p] == '"') {
      for (++p;; ++p) {
        if (p >= line.size()) return {};
        if (line[p] != '"') {
          field += line[p];
        } else if (p + 1 < line.size() && line[p + 1] == '"') {
          field += '"';
          ++p;
        } else {
          ++p;
          break;
        }
      }
    } else {
      while (p < line.size() && line[p] != ',') {
        if (line[p] == '"') return {};
        field += line[p++];
      }
    }
    if (p == line.size()) return fields;
    if (line[p] != ',') return {};
    ++p;
    fields.emplace_back();
  }
  return fields;
}

std::string escaped(const std::string &text) {
  std::string html;
  for (char c : text) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

// -uc columns that need CSV quoting: a comma, a quote in a value. The report
// holds them quoted with their quotes doubled, every failure line reads as
// CSV of the layout's width, and the page shows each value as it was.
struct QuotedColumns {
  const char *name;
  const char *code;
  const char *from, *to;  // in the first line of the faulty sample
  bool tabs;              // the line made tab-separated (-tt), where quotes are plain text
  std::vector<std::string> switches;
  const char *report_line;         // the report's first failure line
  const char *rule;                // its rule's first example on the page
  std::vector<std::string> shown;  // ID, contract ID (57026), value
};

class SummaryOfQuotedColumns : public testing::TestWithParam<QuotedColumns> {};

TEST_P(SummaryOfQuotedColumns, ReportsValidCsvAndThePageReadsIt) {
  const QuotedColumns &q = GetParam();
  const bool contract = std::string(q.code) == "57026";
  const std::string sample =
      shipped_file(contract ? "sample-contract-mistakes.csv" : "sample-person-mistakes.csv");
  std::string line = sample.substr(0, sample.find('\n'));
  line.replace(line.find(q.from), strlen(q.from), q.to);
  if (q.tabs) {
    // Commas become tabs, but those of the new text.
    const size_t at = line.find(q.to);
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == ',' && (i < at || i >= at + strlen(q.to))) line[i] = '\t';
  }
  WorkDir dir;
  std::vector<std::string> switches = q.switches;
  if (q.tabs) switches.push_back("-tt");
  dir.write("data.csv", line + "\n");
  const std::string page = page_of_run(dir, q.code, "data.csv", switches);
  const std::string report = dir.read(std::string(q.code) + ".err");
  std::istringstream in(report);
  std::string report_line, first;
  std::map<std::string, unsigned long> rules;
  while (std::getline(in, report_line)) {
    if (report_line.compare(0, 2, "00") != 0) continue;
    if (first.empty()) first = report_line;
    const std::vector<std::string> fields = csv_fields(report_line);
    ASSERT_EQ(fields.size(), contract ? 9u : 8u) << report_line;
    ++rules[fields[contract ? 5 : 4]];
  }
  EXPECT_EQ(first, q.report_line);
  EXPECT_EQ(page_counts(page, "rule"), rules);
  std::string row = "<tr><td class=\"n\">00000001</td><td class=\"v\">" + escaped(q.shown[0]);
  if (contract) row += "</td><td class=\"v\">" + escaped(q.shown[1]);
  row += "</td><td class=\"v\">&lt;" + escaped(q.shown.back()) + "&gt;</td></tr>";
  const size_t section = page.find(std::string("<section id=\"rule-") + q.rule + "\">");
  ASSERT_NE(section, std::string::npos) << q.rule;
  EXPECT_EQ(page.find(row, section), page.find("<tr><td class=\"n\">", section)) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, SummaryOfQuotedColumns,
    testing::Values(
        // Values that need no quoting are written as they always were.
        QuotedColumns{"PlainValues",
                      "57026",
                      "C0000001",
                      "C0000001",
                      false,
                      {},
                      "00000001,\"0911446623371\",C0000001,004,STAFFID,030949,0099,"
                      "\"<0911446623371>\",\"Character 13 of this field must pass the checksum "
                      "test given in the coding manual.\"",
                      "030949",
                      {"0911446623371", "C0000001", "0911446623371"}},
        QuotedColumns{"ContractIdWithAComma",
                      "57026",
                      "C0000001",
                      "\"AB,C\"",
                      false,
                      {},
                      "00000001,\"0911446623371\",\"AB,C\",004,STAFFID,030949,0099,"
                      "\"<0911446623371>\",\"Character 13 of this field must pass the checksum "
                      "test given in the coding manual.\"",
                      "030949",
                      {"0911446623371", "AB,C", "0911446623371"}},
        // Under -y an unclosed quote takes the rest of the line into the
        // contract ID, commas and all.
        QuotedColumns{"FieldsAnOpenQuoteSwallows",
                      "57026",
                      "C0000001",
                      "\"C0000001",
                      false,
                      {"-y"},
                      "00000001,\"0911446623371\",\"C0000001,2,5,X,024.8\",004,STAFFID,030949,"
                      "0099,\"<0911446623371>\",\"Character 13 of this field must pass the "
                      "checksum test given in the coding manual.\"",
                      "030951",
                      {"0911446623371", "C0000001,2,5,X,024.8",
                       "C0000001,2,5,X,024.8,X,XX,3,02,067.1,08,I..."}},
        QuotedColumns{"QuotesAndACommaInATabFile",
                      "57026",
                      "C0000001",
                      "C\"1,2\"",
                      true,
                      {},
                      "00000001,\"0911446623371\",\"C\"\"1,2\"\"\",004,STAFFID,030949,0099,"
                      "\"<0911446623371>\",\"Character 13 of this field must pass the checksum "
                      "test given in the coding manual.\"",
                      "030949",
                      {"0911446623371", "C\"1,2\"", "0911446623371"}},
        QuotedColumns{"QuoteInThePersonIdAndValue",
                      "57025",
                      "0910022423756",
                      "0910022\"423756",
                      true,
                      {},
                      "00000001,\"0910022\"\"42375\",003,STAFFID,030892,0099,"
                      "\"<0910022\"\"423756>\",\"Characters 7 to 12 of this field must be "
                      "numeric.\"",
                      "030892",
                      {"0910022\"42375", "0910022\"423756"}}),
    [](const testing::TestParamInfo<QuotedColumns> &i) { return std::string(i.param.name); });

// The hint beside each data structure error, by the message the validators
// write (the over-long line's included).
TEST(SummaryPage, GivesEachStructureErrorItsLikelyCause) {
  const struct {
    const char *message;  // as the report writes it after "Data Structure Error "
    const char *hint;     // the start of its hint
  } cases[] = {
      {"\nIllegal character (\xEF) in Data File, Line 1 at position 1.\nProcessing terminated due "
       "to illegal character.\n",
       "A byte-order mark at the start"},
      {"\nIllegal character (\t) in Data File, Line 2 at position 9.\nProcessing terminated due "
       "to illegal character.\n",
       "A tab in a comma-separated"},
      {"\nIllegal character (\r) in Data File, Line 3 at position 9.\nProcessing terminated due "
       "to illegal character.\n",
       "A carriage return inside the line"},
      {"\nIllegal character (\xA3) in Data File, Line 4 at position 9.\nProcessing terminated due "
       "to illegal character.\n",
       "An accented letter, a pound sign"},
      {"Illegal character (\") in Data File\n", "A double quote inside a value"},
      {"Zero length line(ln= 00000006) in Data File.", "An empty line"},
      {"Only 31 fields in Line 00000007\n", "A missing field"},
      {"Only 23 fields in Line 00000008\n", "23 fields are a person record"},
      {"Only 20 full field(s) in Line 00000009\n", "A fixed-length line shorter"},
      {"Line longer than 4094 characters in Line 00000010\n", "A line longer than any record"},
  };
  std::string report = "Record,ID,Contract ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n";
  int line = 0;
  for (const auto &c : cases) {
    char mark[64];
    snprintf(mark, sizeof mark, "\ndata.csv         Line %08d: Data Structure Error ", ++line);
    report += std::string(mark) + c.message + "\n";
  }
  WorkDir dir;
  dir.write("57026.err", report);
  RunResult r = summarise(dir, {"57026.err"});
  ASSERT_EQ(r.status, 0) << r;
  const std::string page = dir.read("57026.html");
  EXPECT_EQ(page_value(page, "structure-errors"), std::to_string(line));
  const std::regex row(
      "<tr><td class=\"n\">([0-9]{8})</td><td>[^<]*</td><td class=\"hint\">([^<]*)<");
  std::vector<std::string> hints;
  for (std::sregex_iterator i(page.begin(), page.end(), row), end; i != end; ++i)
    hints.push_back((*i)[2]);
  ASSERT_EQ(hints.size(), std::size(cases));
  for (size_t i = 0; i < hints.size(); ++i)
    EXPECT_EQ(hints[i].compare(0, strlen(cases[i].hint), cases[i].hint), 0)
        << cases[i].message << " gives " << hints[i];
}

struct Refused {
  const char *name;
  bool present;  // false: no report at all
  std::string report;
  const char *error;
  std::vector<std::string> switches = {};  // after the report's name
};

class SummaryRefuses : public testing::TestWithParam<Refused> {};

TEST_P(SummaryRefuses, WithAClearMessage) {
  WorkDir dir;
  if (GetParam().present) dir.write("57025.err", GetParam().report);
  std::vector<std::string> args = GetParam().switches;
  args.insert(args.begin(), "57025.err");
  RunResult r = summarise(dir, args);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, GetParam().error);
  EXPECT_FALSE(dir.exists("57025.html"));
  if (GetParam().present) {
    EXPECT_EQ(dir.read("57025.err"), GetParam().report);
  }
}

const char PERSON_HEADER[] = "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n";
const char PERSON_LINE[] = "00000001,\"0910022423756\",003,STAFFID,030893,0099,\"<x>\",\"Text.\"\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, SummaryRefuses,
    testing::Values(
        Refused{"MissingReport", false, "", "dorv-summary: 57025.err: cannot open the report\n"},
        Refused{"RuleWithoutItsLeadingZero", true,
                std::string(PERSON_HEADER) + PERSON_LINE +
                    "00000002,\"0910022423756\",003,STAFFID,30893,0099,\"<x>\",\"T\"\n",
                "dorv-summary: 57025.err, line 3: not a line of a -uc error report: no field "
                "number, field name, rule and severity columns\n"},
        Refused{"LineOfAnotherKind", true,
                std::string(PERSON_HEADER) + PERSON_LINE + PERSON_LINE + "an extra line\n",
                "dorv-summary: 57025.err, line 4: not a line of a -uc error report: no line "
                "number of eight digits and a quoted ID at its start\n"},
        Refused{"OverlongLine", true,
                std::string(PERSON_HEADER) +
                    "00000001,\"0910022423756\",003,STAFFID,030893,0099,\"<x>\",\"" +
                    std::string(3000, 'a') + "\"\n",
                "dorv-summary: 57025.err, line 2: longer than any line of a -uc report\n"},
        // Another name of the report is the report: the page is not written over it.
        Refused{"PageOverTheReport",
                true,
                std::string(PERSON_HEADER) + PERSON_LINE,
                "dorv-summary: 57025.err: the page would replace the report\n",
                {"-o", "./57025.err"}},
        Refused{"LongTextsNamedButMissing",
                true,
                std::string(PERSON_HEADER) + PERSON_LINE,
                "dorv-summary: none.csv: cannot open the long texts\n",
                {"-lnone.csv"}}),
    [](const testing::TestParamInfo<Refused> &i) { return std::string(i.param.name); });

// The page is UTF-8: a data file's name and values in UTF-8 show as their
// letters, and only bytes that are not valid UTF-8 are escaped.
TEST(SummaryPage, ShowsUtf8AsItIsAndEscapesOtherBytes) {
  const struct {
    const char *value;  // in the report, between < and >
    const char *shown;  // on the page
  } cases[] = {
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA"},  // Łódź
      {"\xE2\x82\xAC"
       "5 \xF0\x9F\x98\x80",
       "\xE2\x82\xAC"
       "5 \xF0\x9F\x98\x80"},                        // € and an emoji
      {"caf\xE9", "caf\\xE9"},                       // Latin-1
      {"ab\xC5", "ab\\xC5"},                         // cut inside a letter
      {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong form
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xBF"
       "a\x01",
       "\\xBFa\\x01"},  // a stray continuation, a control
  };
  std::string report = std::string(PERSON_HEADER);
  int line = 0;
  for (const auto &c : cases) {
    char start[64];
    snprintf(start, sizeof start, "%08d,\"0910022423756\",003,STAFFID,030893,0099,\"<", ++line);
    report += std::string(start) + c.value + ">\",\"Text.\"\n";
  }
  WorkDir dir;
  dir.write("57025.err", report);
  dir.write("57025.INF",
            "[Args]\nArg000=57025\nArg001=\xC5\x81\xC3\xB3"
            "d\xC5\xBA.csv\nArg002=-uc\n");
  RunResult r = summarise(dir, {"57025.err"});
  ASSERT_EQ(r.status, 0) << r;
  const std::string page = dir.read("57025.html");
  EXPECT_EQ(page_value(page, "data-file"),
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA.csv");
  line = 0;
  for (const auto &c : cases) {
    char cell[64];
    snprintf(cell, sizeof cell, "<tr><td class=\"n\">%08d</td>", ++line);
    const size_t row = page.find(cell);
    ASSERT_NE(row, std::string::npos) << cell;
    const std::string shown = std::string("<td class=\"v\">&lt;") + c.shown + "&gt;</td></tr>";
    EXPECT_EQ(page.find(shown, row), page.find("<td class=\"v\">&lt;", row)) << c.shown;
  }
}

// The verdict of runs written by hand: warnings do not block a file, and the
// rules a run without a country did not check come from the rule metadata,
// which the page can do without but a file named with -r must be.
struct HandWrittenRun {
  const char *name;
  const char *country;   // the run's switch, "" for none
  const char *metadata;  // 57025rm.csv beside the report, null for none
  std::vector<std::string> switches;
  int status;
  const char *out;
  const char *err;
  const char *shown;  // on the page
};

class SummaryOfHandWrittenRun : public testing::TestWithParam<HandWrittenRun> {};

TEST_P(SummaryOfHandWrittenRun, GivesItsVerdict) {
  const HandWrittenRun &h = GetParam();
  WorkDir dir;
  dir.write("57025.err",
            std::string(PERSON_HEADER) +
                "00000002,\"0910022423756\",004,BIRTHDTE,030896,0009,\"<19000101>\",\"Old.\"\n");
  dir.write("57025.INF", std::string("[Args]\nArg000=57025\nArg001=data.csv\nArg002=-uc\n") +
                             (h.country[0] ? std::string("Arg003=") + h.country + "\n" : "") +
                             "[Main]\nNumberOfRecords=3\nNumberOfErrors=0\nNumberOfWarnings=1\n");
  if (h.metadata) dir.write("57025rm.csv", h.metadata);
  dir.write("bad.csv", "rule,field,name,severity,list\n");
  std::vector<std::string> args = h.switches;
  args.insert(args.begin(), "57025.err");
  RunResult r = summarise(dir, args);
  EXPECT_EQ(r.status, h.status) << r;
  EXPECT_EQ(r.out, h.out);
  EXPECT_EQ(r.err, h.err);
  EXPECT_EQ(dir.exists("57025.html"), h.status == 0);
  if (h.status == 0) {
    EXPECT_NE(dir.read("57025.html").find(h.shown), std::string::npos) << h.shown;
  }
}

const char ONE_COUNTRY_RULE[] =
    "rule,field,name,severity,countries,list\n30924,18,ABLWELSH,error,"
    "124,\n30893,3,STAFFID,error,,\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, SummaryOfHandWrittenRun,
    testing::Values(
        HandWrittenRun{"WarningsDoNotBlock",
                       "-G2",
                       nullptr,
                       {},
                       0,
                       "Ready to submit, with 1 warning\n",
                       "",
                       "<p class=\"ready\" id=\"verdict\"><strong>Ready to submit, with 1 "
                       "warning</strong>. The run finished and found no error in its 3 records "
                       "under -g2 (Scotland); its warnings are listed below, to look over.</p>"},
        HandWrittenRun{"NoCountryNoMetadata",
                       "",
                       nullptr,
                       {},
                       0,
                       "No country was chosen: the rules that depend on it were not checked; run "
                       "again with -g1 England, -g2 Scotland, -g3 Wales or -g4 Northern Ireland\n",
                       "",
                       "id=\"unchecked-unknown\">The rule metadata file 57025rm.csv could not "
                       "be read, so the page cannot name the rules"},
        HandWrittenRun{"NoCountryMetadataNamed",
                       "-g6",
                       nullptr,
                       {"-rmeta.csv"},
                       1,
                       "",
                       "dorv-summary: meta.csv: cannot open the rule metadata\n",
                       ""},
        HandWrittenRun{"NoCountryMetadataBeside",
                       "",
                       ONE_COUNTRY_RULE,
                       {},
                       0,
                       "No country was chosen: 1 rule was not checked; run again with -g1 "
                       "England, -g2 Scotland, -g3 Wales or -g4 Northern Ireland\n",
                       "",
                       "so it did not check the 1 rule below (of the 2 rules of the record)"},
        HandWrittenRun{"MetadataOfAnotherLayout",
                       "-g1",
                       ONE_COUNTRY_RULE,
                       {"-r", "bad.csv"},
                       1,
                       "",
                       "dorv-summary: bad.csv, line 1: not the header "
                       "rule,field,name,severity,countries,list\n",
                       ""}),
    [](const testing::TestParamInfo<HandWrittenRun> &i) { return std::string(i.param.name); });

// The lines of a text, each with its line end.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

// Progress between two runs: a failure is known by its identifiers, field and
// rule, so records put in before it (which move every line) leave it open; a
// record that no longer fails counts its failures fixed; a second copy of a
// failing record counts its failures new, as often as they stand.
TEST(SummaryPage, CountsTheProgressSinceTheLastCheck) {
  WorkDir dir;
  dir.copy_shipped_data("57026");
  const std::vector<std::string> faulty = lines_of(shipped_file("sample-contract-mistakes.csv"));
  const std::vector<std::string> clean = lines_of(shipped_file("sample-contract.csv"));
  std::string data;
  for (const std::string &line : faulty) data += line;
  dir.write("data.csv", data);
  dir.run("57026", {"data.csv", "-uc", "-g1"});
  dir.write("last.err", dir.read("57026.err"));
  // A clean record first, the first record (a wrong check character) made
  // clean, and the third (a wrong start date) once more at the end.
  data = clean[1] + clean[0];
  for (size_t i = 1; i < faulty.size(); ++i) data += faulty[i];
  data += faulty[2];
  dir.write("data.csv", data);
  dir.run("57026", {"data.csv", "-uc", "-g1"});
  RunResult r = summarise(dir, {"57026.err", "--since", "last.err"});
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "Not ready to submit: 11 errors in 10 records\n");
  const std::string page = dir.read("57026.html");
  EXPECT_EQ(page_value(page, "since"), "Since the last check: 1 fixed, 1 new, 10 still open");
  EXPECT_NE(headline(page).second.find("Since the last check: 1 fixed, 1 new, 10 still open"),
            std::string::npos);
  // Per rule: fixed, new, still open.
  std::map<std::string, std::string> rows;
  const std::regex row(
      "<tr id=\"progress-(row-[0-9]+|total)\">.*?<td class=\"n fixed\">([0-9]+)"
      "</td><td class=\"n new\">([0-9]+)</td><td class=\"n open\">([0-9]+)<");
  for (std::sregex_iterator i(page.begin(), page.end(), row), end; i != end; ++i)
    rows[(*i)[1]] = std::string((*i)[2]) + " " + std::string((*i)[3]) + " " + std::string((*i)[4]);
  EXPECT_EQ(rows.size(), 12u);  // the rules of both reports and the total
  EXPECT_EQ(rows["row-030949"], "1 0 0");
  EXPECT_EQ(rows["row-030985"], "0 1 1");
  EXPECT_EQ(rows["row-030940"], "0 0 1");
  EXPECT_EQ(rows["total"], "1 1 10");
  // The worklist marks the copy at the end new, not the record it copies.
  EXPECT_EQ(occurrences(page, "<tr class=\"failure new\">"), 1u);
  const size_t copy = page.find("<tr class=\"record\" id=\"record-00000014\">");
  ASSERT_NE(copy, std::string::npos);
  EXPECT_EQ(page.find("<tr class=\"failure new\"><td class=\"nw\">022 STARTCON</td>"),
            page.find("<tr class=\"failure", copy));
  EXPECT_EQ(page.find("record-00000001"), std::string::npos);
}

// What --since refuses: an earlier report of the other program, a page over
// the earlier report, and one with more different failures than the
// comparison holds; an empty one it passes over.
TEST(SummaryPage, RefusesAnEarlierReportItCannotCompare) {
  WorkDir dir;
  dir.write("57025.err", std::string(PERSON_HEADER) + PERSON_LINE);
  dir.write("contract.err",
            "Record,ID,Contract ID,Fld,Abbrev,Error,Sev.,Data,English Text of "
            "Rule\n00000001,\"0911446623371\",C1,004,STAFFID,030949,0099,\"<x>\","
            "\"T\"\n");
  RunResult r = summarise(dir, {"57025.err", "--since", "contract.err"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err,
            "dorv-summary: contract.err: not a report of the same program as 57025.err (it "
            "is a report of 57026)\n");
  EXPECT_FALSE(dir.exists("57025.html"));
  // An empty earlier report (its run stopped during its start) gives nothing
  // to compare, and the page says so.
  dir.write("empty.err", "");
  r = summarise(dir, {"57025.err", "--since", "empty.err"});
  EXPECT_EQ(r.status, 0) << r;
  const std::string page = dir.read("57025.html");
  EXPECT_NE(page.find("id=\"earlier-empty\">The earlier report empty.err is empty"),
            std::string::npos);
  EXPECT_EQ(page.find("Since the last check"), std::string::npos);
  dir.remove("57025.html");
  // Nor is the page written over the earlier report.
  const std::string earlier = dir.read("contract.err");
  r = summarise(dir, {"57025.err", "--since", "contract.err", "-o", "./contract.err"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "dorv-summary: ./contract.err: the page would replace the earlier report\n");
  EXPECT_EQ(dir.read("contract.err"), earlier);
  // One failure of each of 196,609 staff identifiers.
  std::string many = PERSON_HEADER;
  char line[128];
  for (int i = 0; i <= 196608; ++i) {
    snprintf(line, sizeof line, "%08d,\"%013d\",003,STAFFID,030893,0099,\"<x>\",\"T\"\n", i + 1, i);
    many += line;
  }
  dir.write("many.err", many);
  r = summarise(dir, {"57025.err", "--since", "many.err"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err,
            "dorv-summary: many.err, line 196610: more different failures than the 196608 "
            "that the progress can compare\n");
  EXPECT_FALSE(dir.exists("57025.html"));
}

// The records to fix share a pool of 20,000 failures: a record that no longer
// fits it says how many of its failures are left out, and the records after
// it are counted, not listed.
TEST(SummaryPage, KeepsTheRecordsToFixWithinTheirPool) {
  std::string report = PERSON_HEADER;
  char line[128];
  const int records = 900, failures_each = 24;
  for (int r = 1; r <= records; ++r)
    for (int f = 1; f <= failures_each; ++f) {
      snprintf(line, sizeof line, "%08d,\"%013d\",%03d,F%d,030893,0099,\"<x>\",\"T\"\n", r, r, f,
               f);
      report += line;
    }
  WorkDir dir;
  dir.write("57025.err", report);
  RunResult r = summarise(dir, {"57025.err"});
  ASSERT_EQ(r.status, 0) << r;
  const std::string page = dir.read("57025.html");
  // 833 records of 24 and 8 failures of the 834th fill the pool.
  EXPECT_EQ(occurrences(page, "<tr class=\"record\""), 834u);
  EXPECT_EQ(occurrences(page, "<tr class=\"failure\">"), 20000u);
  const size_t last = page.find("<tr class=\"record\" id=\"record-00000834\">");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(page.find("<tr><td colspan=\"4\">and 16 more failures of this record</td></tr>", last),
            std::string::npos);
  EXPECT_NE(page.find("The first 834 records are listed; 66 more records have failures."),
            std::string::npos);
}

// 100,000 failures: the page keeps its charts and tables aggregated, its
// examples to ten a rule and its records to fix to a thousand, so it stays
// below its bound of 1 MB whatever the report's length.
TEST(SummaryPage, LargeReportGivesASmallPageWithTheRightCounts) {
  const size_t page_bound = 1000000;
  WorkDir dir;
  RunResult made = dir.run_command(
      GENERATE_RECORDS, {"generate_records", "--program", "57026", "--records", "100000",
                         "--faults", "check-digit,unknown-code,bad-date,bad-sum,cross-field,length",
                         "--seed", "19", "-o", "big.csv"});
  ASSERT_EQ(made.status, 0) << made;
  const std::string page = page_of_run(dir, "57026", "big.csv", {"-e0", "-q"});
  const ReportCounts report = count_report(dir.read("57026.err"));
  EXPECT_GE(report.lines, 100000u);
  expect_page_matches_run(dir, "57026", page);
  EXPECT_LT(page.size(), page_bound);
  // The records to fix: the first thousand in full, then how many more.
  EXPECT_EQ(occurrences(page, "<tr class=\"record\""), 1000u);
  EXPECT_NE(page.find("The first 1000 records are listed; " +
                      std::to_string(report.records - 1000) + " more records have failures."),
            std::string::npos);
}

}  // namespace
