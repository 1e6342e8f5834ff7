// dorv-summary: the summary page of one run, made from the run's comma-separated
// full-text error report (-uc) and, when it lies beside the report, its
// information file.
//
// Everything the page shows is gathered in one pass into fixed tables: counts
// per rule and per field, the first examples of each rule and a few structure
// errors. Nothing grows with the length of the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum RecordKind { RECORD_UNKNOWN, RECORD_CONTRACT, RECORD_PERSON };

// Widths of the report's columns, as the validators write them.
constexpr size_t ID_MAX = 16;           // the staff identifier, cut to 16
constexpr size_t CONTRACT_ID_MAX = 20;  // the contract identifier, cut to 20
constexpr size_t VALUE_MAX = 44;        // 41 characters and "..." between < and >
constexpr size_t FIELD_NAME_MAX = 8;
constexpr size_t RULE_TEXT_MAX = 499;
constexpr size_t LONG_TEXT_MAX = 599;  // a rule's long text, with its hint
// The longest line a -uc report holds is about 650 characters (a failure line
// with the longest rule text, or a structure error naming a long data file),
// and under 1,300 with every quote of its quoted columns doubled.
constexpr size_t REPORT_LINE_MAX = 2048;

// So the page holds at most RULES_MAX rule sections of EXAMPLES_PER_RULE rows
// and one row per field: under 4 MB even if every character of every text
// had to be escaped, and some 25 KB for a real report of nine rules.
constexpr int RULES_MAX = 256;  // distinct rules of one report (the records have 85 and 49)
constexpr int FIELD_NUMBER_MAX = 999;
constexpr int EXAMPLES_PER_RULE = 10;
constexpr int STRUCTURE_ERRORS_SHOWN = 10;
constexpr size_t STRUCTURE_TEXT_MAX = 300;

struct Example {
  unsigned long line;
  char id[ID_MAX + 1];
  char contract_id[CONTRACT_ID_MAX + 1];
  char value[VALUE_MAX + 1];  // between the angle brackets
};

struct RuleSummary {
  uint32_t rule;
  uint32_t severity;  // of its last failure, as the validators keep it
  uint32_t field;
  char field_name[FIELD_NAME_MAX + 1];
  char text[RULE_TEXT_MAX + 1];
  char long_text[LONG_TEXT_MAX + 1];  // "" unless a long-text file holds it
  unsigned long count;
  unsigned long first_line;
  unsigned long last_line;
  int examples_kept;
  Example examples[EXAMPLES_PER_RULE];
};

struct FieldSummary {
  char name[FIELD_NAME_MAX + 1];
  unsigned long count;
};

struct StructureError {
  unsigned long line;
  char text[STRUCTURE_TEXT_MAX + 1];
};

// Failures along the file: bucket i counts the failures of lines
// i * width + 1 to (i + 1) * width. The width doubles, adding neighbouring
// buckets together, whenever a line lies beyond the last bucket.
constexpr int LINE_BUCKETS = 64;

struct LineHistogram {
  unsigned long width;
  unsigned long counts[LINE_BUCKETS];
};

// Adds one failure of the line (lines count from 1).
void histogram_add(LineHistogram *h, unsigned long line);
// Doubles the width of the buckets.
void histogram_widen(LineHistogram *h);

struct ReportSummary {
  RecordKind kind;
  bool has_header;
  unsigned long failure_lines;
  unsigned long errors;    // failure lines of severity 10 and above
  unsigned long warnings;  // failure lines of severity 1 to 9
  unsigned long failing_records;
  unsigned long last_failing_line;
  unsigned long structure_errors;
  unsigned long last_structure_line;  // the line of the last structure error
  unsigned long cut_last_line;        // a last line cut short (its number), or 0
  int structure_errors_kept;
  StructureError structure[STRUCTURE_ERRORS_SHOWN];
  LineHistogram along;
  int rule_count;
  RuleSummary rules[RULES_MAX];
  FieldSummary fields[FIELD_NUMBER_MAX + 1];  // by field number
};

// What the information file of the run says; empty texts for absent keys.
constexpr size_t INFO_VALUE_MAX = 255;
constexpr int INFO_ARGS_MAX = 32;

struct InfoFile {
  bool present;
  char records[INFO_VALUE_MAX + 1];
  char errors[INFO_VALUE_MAX + 1];
  char warnings[INFO_VALUE_MAX + 1];
  char version[INFO_VALUE_MAX + 1];
  char rules_version[INFO_VALUE_MAX + 1];
  char date_written[INFO_VALUE_MAX + 1];
  char structure_error[INFO_VALUE_MAX + 1];
  char internal_error[INFO_VALUE_MAX + 1];  // the name a batch run records
  int arg_count;                            // arguments kept, from Arg000 on without a gap
  char args[INFO_ARGS_MAX][INFO_VALUE_MAX + 1];
};

// Reads the report from the open file into the summary, one line at a time.
// On a line that does not fit a -uc report it returns false with the reason,
// naming the line, in the message buffer.
// The record type of the report by its header, the file rewound after it.
RecordKind report_kind(FILE *report);

// Each failure and structure error is also shown to the damage scan, when
// one is given.
struct DamageScan;
bool read_report(FILE *report, ReportSummary *summary, char *message, size_t message_size,
                 DamageScan *scan = nullptr);

// Reads the open information file; without one (null) it is absent.
void read_info_file(FILE *file, InfoFile *info);

// The data file of the run: the first argument that is not a switch; "" when
// the information file does not name it.
const char *info_data_file(const InfoFile *info);

// The error limit the run was given (-e, default 1000, 0 for none).
unsigned long info_error_limit(const InfoFile *info);

// Reads the long texts of the report's rules from the open long-text file
// into their summaries; false when the file could not be read.
bool read_long_texts(FILE *file, ReportSummary *summary);

struct ValidEntries;
struct RuleMetaTable;

// What the page explains beyond the report (explain.h); each part may be
// empty, and then the page leaves it out.
struct Explanations {
  const ValidEntries *entries;
  const char *entries_name;  // the valid-entries file read, "" for none
  const RuleMetaTable *meta;
  const DamageScan *damage;
  const char *catalogue;  // the rule catalogue's page, which rule-NNNNN anchors
};

struct PageSource {
  const char *report_name;     // as given on the command line
  const char *info_name;       // the information file looked for
  const char *run_time;        // when the report was written, "" when unknown
  const char *long_text_name;  // the long-text file read, "" for none
  const Explanations *explain;
};

// Writes the page; false when a write failed.
bool write_page(FILE *page, const PageSource *source, const ReportSummary *summary,
                const InfoFile *info);

// Writes the JSON summary of the run, from what the page shows; false when
// a write failed.
bool write_json(FILE *json, const PageSource *source, const ReportSummary *summary,
                const InfoFile *info);

// Copies at most size - 1 characters and terminates the copy.
void copy_bounded(char *to, size_t size, const char *from, size_t length);
