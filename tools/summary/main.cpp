// dorv-summary REPORT [-o PAGE] [-l LONGTEXTS]: the summary page of a
// validation run, made from its -uc error report, the information file beside
// it and the record type's long rule texts.
//
// Exit status: 0 when the page was written (or --help answered), 1 when the
// report is missing or not a -uc report or the page cannot be written, or the
// page would replace the report, 2 for a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "explain.h"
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
ValidEntries valid_entries;
RuleMetaTable rule_meta;
DamageScan damage_scan;

const char USAGE[] =
    "Usage: dorv-summary REPORT [-o PAGE] [-l LONGTEXTS] [-r RULEMETA] [-v VALIDENTRIES]\n"
    "                   [--json [FILE]]\n"
    "       dorv-summary --help\n"
    "Writes one HTML page that summarises REPORT, an error report that 57026 or 57025\n"
    "wrote with -uc, and the run's information file (57026.INF, 57025.INF) when it\n"
    "lies beside the report. The page is REPORT with .html in place of .err, or PAGE.\n"
    "Each rule is shown with its long text and hint from LONGTEXTS, or from\n"
    "57026rl.csv or 57025rl.csv when that lies beside the report. A rule that checks\n"
    "a list (by RULEMETA, or 57026rm.csv or 57025rm.csv beside the report) is shown\n"
    "with the list's codes from VALIDENTRIES, or 57026va.csv or 57025va.csv beside\n"
    "the report. --json also writes the summary as JSON to FILE, or to REPORT with\n"
    ".json in place of .err.\n";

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

// The value of a switch given as "-o VALUE" or "-oVALUE"; false when it lacks
// one.
bool switch_value(int argc, char **argv, int *i, std::string *value) {
  const char *a = argv[*i];
  if (a[2] != '\0') {
    *value = a + 2;
    return true;
  }
  if (*i + 1 == argc) return false;
  *value = argv[++*i];
  return true;
}

// A file the page is made from that the page would overwrite (the
// information file, the long-text file), under any of its names.
bool page_replaces(FILE *file, const std::string &page, const char *what,
                   const char *output = "page") {
  if (!file || !same_file(file, page.c_str())) return false;
  fprintf(stderr, "dorv-summary: %s: the %s would replace the %s\n", page.c_str(), output, what);
  return true;
}

// A table the page is made from, beside the report or named on the command
// line: a named one must open, one looked for beside the report may be
// missing. Null when it is not open.
FILE *open_table(const std::string &named, const std::string &beside, std::string *name) {
  *name = named.empty() ? beside : named;
  return name->empty() ? nullptr : fopen(name->c_str(), "r");
}

// "--json [FILE]": the next argument is FILE unless it is a switch, or the
// last argument while no report has been named (then it is the report).
bool json_switch(int argc, char **argv, int *i, bool report_named, std::string *file) {
  if (*i + 1 < argc && argv[*i + 1][0] != '-' && (report_named || *i + 2 < argc))
    *file = argv[++*i];
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return help();
  std::string report, page, long_texts, meta_named, entries_named, json;
  bool json_asked = false;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (strcmp(a, "--json") == 0) {
      json_asked = json_switch(argc, argv, &i, !report.empty(), &json);
    } else if (strncmp(a, "-o", 2) == 0) {
      if (!switch_value(argc, argv, &i, &page)) return usage();
    } else if (strncmp(a, "-l", 2) == 0) {
      if (!switch_value(argc, argv, &i, &long_texts)) return usage();
    } else if (strncmp(a, "-r", 2) == 0) {
      if (!switch_value(argc, argv, &i, &meta_named)) return usage();
    } else if (strncmp(a, "-v", 2) == 0) {
      if (!switch_value(argc, argv, &i, &entries_named)) return usage();
    } else if (a[0] == '-' || !report.empty()) {
      return usage();
    } else {
      report = a;
    }
  }
  if (report.empty()) return usage();
  const std::string stem = ends_with_err(report) ? report.substr(0, report.size() - 4) : report;
  if (page.empty()) page = stem + ".html";
  if (json_asked && json.empty()) json = stem + ".json";
  if (json_asked && json == page) {
    fprintf(stderr, "dorv-summary: %s: the JSON summary would replace the page\n", json.c_str());
    return EXIT_FAILED;
  }

  FILE *in = fopen(report.c_str(), "r");
  if (!in) {
    fprintf(stderr, "dorv-summary: %s: cannot open the report\n", report.c_str());
    return EXIT_FAILED;
  }
  // Another name of the report (./57026.err, a link) is the report too.
  if (page == report || same_file(in, page.c_str()) ||
      (json_asked && (json == report || same_file(in, json.c_str())))) {
    fclose(in);
    fprintf(
        stderr, "dorv-summary: %s: the %s would replace the report\n", report.c_str(),
        json_asked && (json == report || same_file(in, json.c_str())) ? "JSON summary" : "page");
    return EXIT_FAILED;
  }
  const std::string code = record_code(report_kind(in), report);

  // The rule metadata and the valid entries come first, as the damage scan
  // uses them while the report is read.
  std::string meta_name, entries_name;
  FILE *meta =
      open_table(meta_named, code.empty() ? "" : folder_of(report) + code + "rm.csv", &meta_name);
  FILE *entries = open_table(entries_named, code.empty() ? "" : folder_of(report) + code + "va.csv",
                             &entries_name);
  const char *missing = !meta && !meta_named.empty()         ? meta_name.c_str()
                        : !entries && !entries_named.empty() ? entries_name.c_str()
                                                             : nullptr;
  char message[256];
  bool tables_read = true;
  if (!missing && meta) {
    tables_read = read_rule_meta(meta, &rule_meta, message, sizeof message);
    if (!tables_read) fprintf(stderr, "dorv-summary: %s, %s\n", meta_name.c_str(), message);
  }
  if (!missing && tables_read && entries) {
    tables_read = read_valid_entries(entries, &valid_entries);
    if (!tables_read)
      fprintf(stderr, "dorv-summary: %s: cannot read the valid entries\n", entries_name.c_str());
  }
  const bool tables_replaced =
      page_replaces(meta, page, "rule metadata file") ||
      page_replaces(entries, page, "valid-entries file") ||
      (json_asked && (page_replaces(meta, json, "rule metadata file", "JSON summary") ||
                      page_replaces(entries, json, "valid-entries file", "JSON summary")));
  if (meta) fclose(meta);
  if (entries) fclose(entries);
  if (missing || !tables_read || tables_replaced) {
    fclose(in);
    if (missing) fprintf(stderr, "dorv-summary: %s: cannot open the file\n", missing);
    return EXIT_FAILED;
  }

  damage_start(&damage_scan, &valid_entries, &rule_meta);
  const bool read = read_report(in, &report_summary, message, sizeof message, &damage_scan);
  fclose(in);
  if (!read) {
    fprintf(stderr, "dorv-summary: %s, %s\n", report.c_str(), message);
    return EXIT_FAILED;
  }

  // The information file and the long texts of the record type beside the
  // report; long texts named with -l must be there.
  const std::string info_name = code.empty() ? "" : folder_of(report) + code + ".INF";
  FILE *info = info_name.empty() ? nullptr : fopen(info_name.c_str(), "r");
  const bool long_texts_named = !long_texts.empty();
  if (!long_texts_named && !code.empty()) long_texts = folder_of(report) + code + "rl.csv";
  FILE *texts = long_texts.empty() ? nullptr : fopen(long_texts.c_str(), "r");
  const bool texts_open = texts != nullptr;
  if (!texts_open && long_texts_named) {
    if (info) fclose(info);
    fprintf(stderr, "dorv-summary: %s: cannot open the long texts\n", long_texts.c_str());
    return EXIT_FAILED;
  }
  const bool replaced =
      page_replaces(info, page, "information file") ||
      page_replaces(texts, page, "long-text file") ||
      (json_asked && (page_replaces(info, json, "information file", "JSON summary") ||
                      page_replaces(texts, json, "long-text file", "JSON summary")));
  read_info_file(info, &info_file);
  const bool texts_read = !texts_open || read_long_texts(texts, &report_summary);
  if (info) fclose(info);
  if (texts_open) fclose(texts);
  if (replaced) return EXIT_FAILED;
  if (!texts_read) {
    fprintf(stderr, "dorv-summary: %s: cannot read the long texts\n", long_texts.c_str());
    return EXIT_FAILED;
  }
  char run_time[32];
  report_time(report, run_time, sizeof run_time);
  damage_finish(&damage_scan, info_file.present ? strtoul(info_file.records, nullptr, 10) : 0);
  const std::string catalogue =
      code.empty() ? "" : std::string(DORV_CATALOGUE_PREFIX) + code + DORV_CATALOGUE_SUFFIX;
  const Explanations explain = {&valid_entries, valid_entries.present ? entries_name.c_str() : "",
                                &rule_meta, &damage_scan, catalogue.c_str()};
  const PageSource source = {report.c_str(),
                             code.empty() ? "57026.INF or 57025.INF" : info_name.c_str(), run_time,
                             texts_open ? long_texts.c_str() : "", &explain};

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
  if (json_asked) {
    FILE *json_out = fopen(json.c_str(), "w");
    if (!json_out) {
      fprintf(stderr, "dorv-summary: %s: cannot create the JSON summary\n", json.c_str());
      return EXIT_FAILED;
    }
    const bool json_written = write_json(json_out, &source, &report_summary, &info_file);
    if (fclose(json_out) != 0 || !json_written) {
      fprintf(stderr, "dorv-summary: %s: cannot write the JSON summary\n", json.c_str());
      remove(json.c_str());
      return EXIT_FAILED;
    }
  }
  const unsigned long lines = report_summary.failure_lines;
  const int rules = report_summary.rule_count;
  printf("%s: %lu failure %s, %d %s; page written to %s\n", report.c_str(), lines,
         lines == 1 ? "line" : "lines", rules, rules == 1 ? "rule" : "rules", page.c_str());
  return EXIT_PAGE_WRITTEN;
}
