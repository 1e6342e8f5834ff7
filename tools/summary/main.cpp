// dorv-summary REPORT [-o PAGE]: the summary page of a validation run, made
// from its -uc error report and the information file beside it.
//
// Exit status: 0 when the page was written (or --help answered), 1 when the
// report is missing or not a -uc report or the page cannot be written, or the
// page would replace the report, 2 for a usage error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "summary.h"

namespace {

constexpr int EXIT_PAGE_WRITTEN = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Process-wide, like the validators' run state: the tables are too large for
// the stack.
ReportSummary report_summary;
InfoFile info_file;

const char USAGE[] =
    "Usage: dorv-summary REPORT [-o PAGE]\n"
    "       dorv-summary --help\n"
    "Writes one HTML page that summarises REPORT, an error report that 57026 or 57025\n"
    "wrote with -uc, and the run's information file (57026.INF, 57025.INF) when it\n"
    "lies beside the report. The page is REPORT with .html in place of .err, or PAGE.\n";

// A command line that cannot be read: the usage to standard error.
int usage(void) {
  fputs(USAGE, stderr);
  return EXIT_USAGE;
}

// Asked for: the usage to standard output, as the validators answer --help.
int help(void) {
  fputs(USAGE, stdout);
  return fflush(stdout) == 0 && !ferror(stdout) ? EXIT_PAGE_WRITTEN : EXIT_FAILED;
}

bool ends_with_err(const std::string &name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char &c : tail)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return tail == ".err";
}

// The folder part of a path, with its last separator ("" for a bare name).
std::string folder_of(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The record code of the run: from the report's layout, or for a report
// without a header from its name (57026.err, or 57126.err with -g6).
std::string record_code(RecordKind kind, const std::string &report) {
  if (kind == RECORD_CONTRACT) return "57026";
  if (kind == RECORD_PERSON) return "57025";
  const std::string name = report.substr(folder_of(report).size());
  if (name.size() == 9 && ends_with_err(name) && name.compare(0, 2, "57") == 0 &&
      (name.compare(3, 2, "26") == 0 || name.compare(3, 2, "25") == 0))
    return "570" + name.substr(3, 2);
  return "";
}

// When the report was last written, in local time; "" when unknown. The
// file clock is brought to the system clock through the present moment of
// both, which is exact to well within a second.
void report_time(const std::string &path, char *text, size_t size) {
  text[0] = '\0';
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return;
  const auto on_system_clock = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      written - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
  const std::time_t t = std::chrono::system_clock::to_time_t(on_system_clock);
  const std::tm *local = std::localtime(&t);
  if (local) strftime(text, size, "%Y-%m-%d %H:%M:%S", local);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return help();
  std::string report, page;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (strcmp(a, "-o") == 0) {
      if (i + 1 == argc) return usage();
      page = argv[++i];
    } else if (strncmp(a, "-o", 2) == 0) {
      page = a + 2;
    } else if (a[0] == '-' || !report.empty()) {
      return usage();
    } else {
      report = a;
    }
  }
  if (report.empty()) return usage();
  if (page.empty())
    page = (ends_with_err(report) ? report.substr(0, report.size() - 4) : report) + ".html";

  FILE *in = fopen(report.c_str(), "r");
  if (!in) {
    fprintf(stderr, "dorv-summary: %s: cannot open the report\n", report.c_str());
    return EXIT_FAILED;
  }
  // Another name of the report (./57026.err, a link) is the report too.
  if (page == report || same_file(in, page.c_str())) {
    fclose(in);
    fprintf(stderr, "dorv-summary: %s: the page would replace the report\n", report.c_str());
    return EXIT_FAILED;
  }
  char message[256];
  const bool read = read_report(in, &report_summary, message, sizeof message);
  fclose(in);
  if (!read) {
    fprintf(stderr, "dorv-summary: %s, %s\n", report.c_str(), message);
    return EXIT_FAILED;
  }

  const std::string code = record_code(report_summary.kind, report);
  const std::string info_name = code.empty() ? "" : folder_of(report) + code + ".INF";
  if (!info_name.empty()) read_info_file(info_name.c_str(), &info_file);
  char run_time[32];
  report_time(report, run_time, sizeof run_time);
  const PageSource source = {report.c_str(),
                             code.empty() ? "57026.INF or 57025.INF" : info_name.c_str(), run_time};

  FILE *out = fopen(page.c_str(), "w");
  if (!out) {
    fprintf(stderr, "dorv-summary: %s: cannot create the page\n", page.c_str());
    return EXIT_FAILED;
  }
  const bool written = write_page(out, &source, &report_summary, &info_file);
  if (fclose(out) != 0 || !written) {
    fprintf(stderr, "dorv-summary: %s: cannot write the page\n", page.c_str());
    remove(page.c_str());
    return EXIT_FAILED;
  }
  const unsigned long lines = report_summary.failure_lines;
  const int rules = report_summary.rule_count;
  printf("%s: %lu failure %s, %d %s; page written to %s\n", report.c_str(), lines,
         lines == 1 ? "line" : "lines", rules, rules == 1 ? "rule" : "rules", page.c_str());
  return EXIT_PAGE_WRITTEN;
}
