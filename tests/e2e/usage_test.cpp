// The programs started without arguments, and with malformed command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace {

// Runs the command-line programs with no arguments, a help or version request, or a misplaced
// switch, and checks the exit status and the complete text of both output streams. Each row of a
// table holds one command line and its expected result, and a single parameterised test body runs
// once per row. The long usage text is put together from this shared switch list and a heading
// that varies with the program. The comparison is exact, so a changed space or tab in a program's
// text fails the matching row.
const char *const usage_tail =
    "Switches are:\n"
    "\t-b\tWait for keypress before exiting\n"
    "\t-e<n>\tMaximum number of errors (Default 1000)\n"
    "\t-g<n>\tCountry of Institution : England(g1), Scotland(g2),\n\t\t Wales(g3), N.Ireland(g4)\n"
    "\t-i<nnn>\tDon't validate field <nnn>\n"
    "\t-j<nnn>\tIgnore rule <nnn>\n"
    "\t-n\tIgnore all fields EXCEPT those given by -i\n"
    "\t-p<dir>\tlook for klemcode,postcode in <dir>\n"
    "\t-q\tQuiet mode\n"
    "\t-h\tError report in database input format\n"
    "\t-r\tRaw Output\n"
    "\t-tc\tInput is comma separated\n"
    "\t-tf\tInput is fixed length\n"
    "\t-uc\tOutput in comma separated format, including full English text\n"
    "\t-uf\tOutput in fixed length format, including full English text\n"
    "\t-v\tVerbose Output\n"
    "\t-w<nn>\tSet warning level (-w0) to include warnings in error file\n"
    "\t-x\tExplain Errors (Wide Output)\n"
    "\t-y\tAllows Data Structure Errors in data\n";

// Only "57026" selects version 1.2 and the 10:04:56 time; any other code gets 1.4 and 10:04:34. So
// usage_text("57025") has "Validation Rules Version 1.4" and "Usage: 57025 <filename> [switches]".
// The leading std::string is what lets + join the literals after it.
std::string usage_text(const std::string &code) {
  const bool contract = code == "57026";
  return std::string("DORV Record Validation Program. \n") + "Validation Rules Version " +
         (contract ? "1.2" : "1.4") +
         "\nDate written: " + (contract ? "2007-08-31 10:04:56" : "2007-08-31 10:04:34") +
         "\nUsage: " + code + " <filename> [switches]\n\n" + usage_tail;
}

// Rows fill these fields by position, so a new field belongs at the end or every row must change.
// The last two are both strings: swapping them still compiles, but expects the text on the wrong
// stream. The program's own name is not part of args.
struct UsageCase {
  const char *name;
  const char *code;
  std::vector<std::string> args;
  int status;
  std::string out, err;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of UsageCase; without it a failure would show the struct as raw bytes.
void PrintTo(const UsageCase &c, std::ostream *os) {
  *os << c.name;
}

// Without arguments the usage text goes to standard error with status 255;
// asked for alone, the usage text and the versions go to standard output
// with status 0 (dorv-summary's usage too); beside other arguments "--help"
// stays an unknown switch.
const UsageCase usage_cases[] = {
    {"NoArguments57026", "57026", {}, 255, "", usage_text("57026")},
    {"NoArguments57025", "57025", {}, 255, "", usage_text("57025")},
    {"Help", "57026", {"--help"}, 0, usage_text("57026"), ""},
    {"Version",
     "57025",
     {"--version"},
     0,
     "57025 - DORV Record Validation Program\nEngine version 2.27\n"
     "Validation Rules Version 1.4\nDate written: 2007-08-31 10:04:34\n",
     ""},
    {"SummaryHelp",
     "dorv-summary",
     {"--help"},
     0,
     "Usage: dorv-summary REPORT [-o PAGE] [-l LONGTEXTS] [-r RULEMETA] [-v VALIDENTRIES]\n"
     "                   [--since PREVIOUS] [--json [FILE]]\n"
     "       dorv-summary --help\n"
     "Writes one HTML page that summarises REPORT, an error report that 57026 or 57025\n"
     "wrote with -uc, and the run's information file (57026.INF, 57025.INF) when it\n"
     "lies beside the report. The page is REPORT with .html in place of .err, or PAGE.\n"
     "Each rule is shown with its long text and hint from LONGTEXTS, or from\n"
     "57026rl.csv or 57025rl.csv when that lies beside the report. The rules that a\n"
     "run without a country switch leaves out, and those that check a list, come from\n"
     "RULEMETA, or from 57026rm.csv or 57025rm.csv beside the report; a list's codes\n"
     "from VALIDENTRIES, or from 57026va.csv or 57025va.csv beside the report. With\n"
     "--since, the page counts the failures fixed, new and still open since PREVIOUS,\n"
     "an earlier -uc report of the same program. With --json, the summary is also\n"
     "written as JSON to FILE, or to REPORT with .json in place of .err. Prints the\n"
     "verdict: whether the file is ready to submit.\n",
     ""},
    {"HelpBesideAFileName",
     "57026",
     {"data.csv", "--help"},
     255,
     "",
     "Unknown command line switch: --help\n57026- Internal Error: #3\n"},
};

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, WritesItsTextAndStatus) {
  const UsageCase &c = GetParam();
  // A new folder for each row keeps files from one run out of the next. Nothing is written to it
  // here, so the data.csv named in the last row is not supplied by the test.
  WorkDir dir;
  RunResult r = dir.run(c.code, c.args);
  // EXPECT rather than ASSERT, so a wrong status still lets both streams be compared.
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_EQ(r.out, c.out) << r;
  EXPECT_EQ(r.err, c.err) << r;
}

INSTANTIATE_TEST_SUITE_P(Cases, Usage, testing::ValuesIn(usage_cases),
                         [](const testing::TestParamInfo<UsageCase> &i) {
                           // Becomes the end of the test's name, as in
                           // Cases/Usage.WritesItsTextAndStatus/Help, so each row's name must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(i.param.name);
                         });

}  // namespace
