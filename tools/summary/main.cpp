// dorv-summary REPORT [-o PAGE] [-l LONGTEXTS] [-r RULEMETA] [-v VALIDENTRIES]
// [--since PREVIOUS] [--json [FILE]]: the summary page of a validation run,
// made from its -uc error report, the information file beside it, the record
// type's long rule texts, rule metadata and valid entries, and an earlier
// report of the same program to show the progress since; with --json the
// same as JSON. On standard output it writes one line: the verdict.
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
RunModel model;
ReportSummary previous_summary;
ReportSummary &report_summary = model.report;
InfoFile &info_file = model.info;
ValidEntries valid_entries;
DamageScan damage_scan;

const char USAGE[] =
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
    "verdict: whether the file is ready to submit.\n";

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

// The page or, when one is asked for, the JSON summary would overwrite the
// file.
bool output_replaces(FILE *file, const std::string &page, const std::string &json,
                     const char *what) {
  return page_replaces(file, page, what) ||
         (!json.empty() && page_replaces(file, json, what, "JSON summary"));
}

// "--json [FILE]": the next argument is FILE unless it is a switch, or the
// last argument while no report has been named (then it is the report).
void json_switch(int argc, char **argv, int *i, bool report_named, std::string *file) {
  if (*i + 1 < argc && argv[*i + 1][0] != '-' && (report_named || *i + 2 < argc))
    *file = argv[++*i];
}

// Writes one output file with the writer; false, the file removed, when it
// cannot be written.
// A page or a JSON summary is written as the validators write their records:
// beside its name and put in its place once it is whole on the disk, so that
// one that cannot be written leaves the old one (or none) and removes nothing
// but its own unfinished file; a stranger's link or file at its name in a
// shared folder is never written through.
bool write_output(const std::string &name, const char *what,
                  bool (*writer)(FILE *, const RunModel *)) {
  FileReplacement out;
  if (!replacement_begin(&out, name.c_str())) {
    fprintf(stderr, "dorv-summary: %s: cannot create the %s\n", name.c_str(), what);
    return false;
  }
  const bool written = writer(out.file, &model);
  if (!written) replacement_abandon(&out);
  if (!written || !replacement_commit(&out)) {
    fprintf(stderr, "dorv-summary: %s: cannot write the %s\n", name.c_str(), what);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return help();
  std::string report, page, long_texts, rule_meta, previous, entries, json;
  bool json_asked = false;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (strcmp(a, "--json") == 0) {
      if (json_asked) return usage();
      json_asked = true;
      json_switch(argc, argv, &i, !report.empty(), &json);
    } else if (strncmp(a, "-v", 2) == 0) {
      if (!switch_value(argc, argv, &i, &entries)) return usage();
    } else if (strcmp(a, "--since") == 0) {
      if (i + 1 == argc || !previous.empty()) return usage();
      previous = argv[++i];
    } else if (strncmp(a, "-r", 2) == 0) {
      if (!switch_value(argc, argv, &i, &rule_meta)) return usage();
    } else if (strncmp(a, "-o", 2) == 0) {
      if (!switch_value(argc, argv, &i, &page)) return usage();
    } else if (strncmp(a, "-l", 2) == 0) {
      if (!switch_value(argc, argv, &i, &long_texts)) return usage();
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

  // The report and the files beside it may lie in a folder that others
  // share: they are read by the validators' rule for their records, never
  // through a stranger's link, never a stranger's file there, never a pipe.
  FILE *in = record_open(report.c_str());
  if (!in) {
    fprintf(stderr, "dorv-summary: %s: cannot open the report\n", report.c_str());
    return EXIT_FAILED;
  }
  // Another name of the report (./57026.err, a link) is the report too.
  const bool json_replaces = json_asked && (json == report || same_file(in, json.c_str()));
  if (page == report || same_file(in, page.c_str()) || json_replaces) {
    fclose(in);
    fprintf(stderr, "dorv-summary: %s: the %s would replace the report\n", report.c_str(),
            json_replaces ? "JSON summary" : "page");
    return EXIT_FAILED;
  }
  char message[256];
  const std::string code = record_code(report_kind(in), report);
  // The rule metadata beside the report, or the file named with -r, which
  // must be there. Without it the page says it cannot name the rules. It
  // and the valid entries are read first, as the damage scan uses them
  // while the report is read.
  const bool meta_named = !rule_meta.empty();
  if (!meta_named)
    rule_meta = code.empty() ? "57026rm.csv or 57025rm.csv" : folder_of(report) + code + "rm.csv";
  FILE *meta = meta_named || !code.empty() ? record_open(rule_meta.c_str()) : nullptr;
  if (!meta && meta_named) {
    fclose(in);
    fprintf(stderr, "dorv-summary: %s: cannot open the rule metadata\n", rule_meta.c_str());
    return EXIT_FAILED;
  }
  if (meta) {
    const bool meta_replaced = output_replaces(meta, page, json, "rule metadata file");
    const bool meta_read =
        meta_replaced || read_rule_meta(meta, &model.meta, message, sizeof message);
    fclose(meta);
    if (meta_replaced || !meta_read) {
      fclose(in);
      if (!meta_replaced) fprintf(stderr, "dorv-summary: %s, %s\n", rule_meta.c_str(), message);
      return EXIT_FAILED;
    }
  }
  // The valid entries beside the report, or the file named with -v.
  const bool entries_named = !entries.empty();
  if (!entries_named && !code.empty()) entries = folder_of(report) + code + "va.csv";
  FILE *entries_file = entries.empty() ? nullptr : record_open(entries.c_str());
  if (!entries_file && entries_named) {
    fclose(in);
    fprintf(stderr, "dorv-summary: %s: cannot open the valid entries\n", entries.c_str());
    return EXIT_FAILED;
  }
  if (entries_file) {
    const bool entries_replaced = output_replaces(entries_file, page, json, "valid-entries file");
    const bool entries_read = entries_replaced || read_valid_entries(entries_file, &valid_entries);
    fclose(entries_file);
    if (entries_replaced || !entries_read) {
      fclose(in);
      if (!entries_replaced)
        fprintf(stderr, "dorv-summary: %s: cannot read the valid entries\n", entries.c_str());
      return EXIT_FAILED;
    }
  }
  model.entries = &valid_entries;
  model.damage = &damage_scan;
  damage_start(&damage_scan, &valid_entries, &model.meta);
  // The earlier report first, so that each failure of this one can be
  // matched with it as it is read.
  model.progress.asked = !previous.empty();
  if (model.progress.asked) {
    FILE *earlier = record_open(previous.c_str());
    if (!earlier) {
      fclose(in);
      fprintf(stderr, "dorv-summary: %s: cannot open the earlier report\n", previous.c_str());
      return EXIT_FAILED;
    }
    if (output_replaces(earlier, page, json, "earlier report")) {
      fclose(earlier);
      fclose(in);
      return EXIT_FAILED;
    }
    const FailureSink keys = previous_sink(&model);
    const bool earlier_read =
        read_report(earlier, &previous_summary, &keys, message, sizeof message);
    fclose(earlier);
    if (!earlier_read) {
      fclose(in);
      fprintf(stderr, "dorv-summary: %s, %s\n", previous.c_str(), message);
      return EXIT_FAILED;
    }
    // The earlier run stopped during its start: there is nothing to compare
    // with, which the page says.
    if (!previous_summary.has_header) {
      model.progress.asked = false;
      model.progress.earlier_empty = true;
    }
  }
  const FailureSink worklist = worklist_sink(&model);
  const bool read = read_report(in, &report_summary, &worklist, message, sizeof message);
  fclose(in);
  if (!read) {
    fprintf(stderr, "dorv-summary: %s, %s\n", report.c_str(), message);
    return EXIT_FAILED;
  }
  // An empty report (a run that stopped during its start) has no failures to
  // compare: its page says only that the run did not finish.
  if (!report_summary.has_header) model.progress.asked = false;
  if (model.progress.asked) {
    if (previous_summary.kind != report_summary.kind) {
      fprintf(stderr, "dorv-summary: %s: not a report of the same program as %s (%s)\n",
              previous.c_str(), report.c_str(),
              previous_summary.kind == RECORD_CONTRACT ? "it is a report of 57026"
                                                       : "it is a report of 57025");
      return EXIT_FAILED;
    }
    finish_progress(&model, &previous_summary);
  }

  // The information file and the long texts of the record type beside the
  // report; long texts named with -l must be there.
  const std::string info_name = code.empty() ? "" : folder_of(report) + code + ".INF";
  FILE *info = info_name.empty() ? nullptr : record_open(info_name.c_str());
  const bool long_texts_named = !long_texts.empty();
  if (!long_texts_named && !code.empty()) long_texts = folder_of(report) + code + "rl.csv";
  FILE *texts = long_texts.empty() ? nullptr : record_open(long_texts.c_str());
  const bool texts_open = texts != nullptr;
  if (!texts_open && long_texts_named) {
    if (info) fclose(info);
    fprintf(stderr, "dorv-summary: %s: cannot open the long texts\n", long_texts.c_str());
    return EXIT_FAILED;
  }
  const bool replaced = output_replaces(info, page, json, "information file") ||
                        output_replaces(texts, page, json, "long-text file");
  read_info_file(info, &info_file);
  const bool texts_read = !texts_open || read_long_texts(texts, &report_summary);
  if (info) fclose(info);
  if (texts_open) fclose(texts);
  if (replaced) return EXIT_FAILED;
  if (!texts_read) {
    fprintf(stderr, "dorv-summary: %s: cannot read the long texts\n", long_texts.c_str());
    return EXIT_FAILED;
  }
  const std::string catalogue =
      code.empty() ? "" : std::string(DORV_CATALOGUE_PREFIX) + code + DORV_CATALOGUE_SUFFIX;
  char run_time[32];
  report_time(report, run_time, sizeof run_time);
  model.source = {report.c_str(),
                  code.empty() ? "57026.INF or 57025.INF" : info_name.c_str(),
                  run_time,
                  texts_open ? long_texts.c_str() : "",
                  rule_meta.c_str(),
                  previous.c_str(),
                  valid_entries.present ? entries.c_str() : "",
                  catalogue.c_str()};
  decide_verdict(&model);
  damage_finish(&damage_scan, info_file.present ? strtoul(info_file.records, nullptr, 10) : 0);

  if (!write_output(page, "page", write_page)) return EXIT_FAILED;
  if (json_asked && !write_output(json, "JSON summary", write_json)) return EXIT_FAILED;
  printf("%s\n", model.verdict.line);
  return fflush(stdout) == 0 && !ferror(stdout) ? EXIT_PAGE_WRITTEN : EXIT_FAILED;
}
