// dorv-summary: the summary page of one run, made from the run's comma-separated
// full-text error report (-uc) and, when they lie beside the report, its
// information file, the long rule texts and the rule metadata.
//
// The tool works in three steps: gathering reads the files into one model of
// the run (RunModel: the report's counts, the information file, the verdict,
// the records to fix and the progress since an earlier report), and the
// writers (the page, the verdict line) read only that model. Everything is
// gathered in one pass into fixed tables: counts per rule and per field, the
// first examples of each rule, the first records to fix and a few structure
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

// One failure line of a report, its columns pointing into the line read.
struct FailureRow {
  unsigned long line;
  const char *id;
  size_t id_length;
  const char *contract_id;
  size_t contract_id_length;
  uint32_t field;
  const char *name;
  size_t name_length;
  uint32_t rule;
  uint32_t severity;
  const char *value;
  size_t value_length;
  const char *text;
  size_t text_length;
};

// Told each failure line after it was counted (rule_index: its rule in the
// summary's table); false stops the reading with the reason it sets.
// Also told of each data structure error's lines, the first and those that
// continue its message, when structure is set.
struct FailureSink {
  bool (*take)(void *context, const FailureRow &row, int rule_index, const char **reason);
  void *context;
  void (*structure)(void *context, unsigned long line, const char *text);
};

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
  unsigned long error_records;  // records with at least one failure of an error's severity
  unsigned long last_failing_line;
  bool last_record_has_error;  // of the record on last_failing_line
  unsigned long structure_errors;
  unsigned long last_structure_line;                 // the line of the last structure error
  char structure_data_file[STRUCTURE_TEXT_MAX + 1];  // as the first structure error names it
  unsigned long cut_last_line;                       // a last line cut short (its number), or 0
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

// Reads the report from the open file into the summary, one line at a time,
// and tells the sink (when there is one) of each failure line. On a line that
// does not fit a -uc report it returns false with the reason, naming the
// line, in the message buffer.
bool read_report(FILE *report, ReportSummary *summary, const FailureSink *sink, char *message,
                 size_t message_size);

// The record type of the report by its header, the file rewound after it.
RecordKind report_kind(FILE *report);

// Reads the open information file; without one (null) it is absent.
void read_info_file(FILE *file, InfoFile *info);

// The data file of the run: the first argument that is not a switch; "" when
// the information file does not name it.
const char *info_data_file(const InfoFile *info);

// The error limit the run was given (-e, default 1000, 0 for none).
unsigned long info_error_limit(const InfoFile *info);

// The country switches of the run (-g1..-g4, or -l1..-l4), bit d - 1 for
// country d; 0 when none was given.
unsigned info_countries(const InfoFile *info);

// Reads the long texts of the report's rules from the open long-text file
// into their summaries; false when the file could not be read.
bool read_long_texts(FILE *file, ReportSummary *summary);

// The rule metadata file of the record type (57026rm.csv, 57025rm.csv): of
// its rules only those checked under some country switches are kept, for the
// page to name the rules a run without one did not check, and those that
// check a list of the valid-entries file, for the page to show its codes.
constexpr int RULE_META_MAX = 256;

struct CountryRule {
  uint32_t rule;
  uint32_t field;
  char name[FIELD_NAME_MAX + 1];
  bool error;          // else a warning
  unsigned countries;  // bit d - 1: checked under -gd
};

struct ListRule {
  uint32_t rule;
  char list[FIELD_NAME_MAX + 1];  // the field of the valid-entries file whose codes it allows
};

struct RuleMeta {
  bool present;    // the file was read
  int rule_count;  // rules of the file
  int country_rule_count;
  CountryRule country_rules[RULE_META_MAX];
  int list_rule_count;
  ListRule list_rules[RULE_META_MAX];
};

// Reads the open rule metadata file; false (and the reason) when it is not one.
bool read_rule_meta(FILE *file, RuleMeta *meta, char *message, size_t message_size);
// The list the rule checks, or null for a rule that checks none.
const char *rule_list(const RuleMeta *meta, uint32_t rule);
// The country switches the rule is checked under (bit d - 1 for -gd), 0
// for a rule checked under every one.
unsigned rule_countries(const RuleMeta *meta, uint32_t rule);

// The records to fix: the first WORKLIST_RECORDS records with failures, each
// with its failures, in the report's order. The failures share one pool; a
// record whose failures no longer fit keeps the count of those left out.
constexpr int WORKLIST_RECORDS = 1000;
constexpr int WORKLIST_FAILURES = 20000;

struct WorkFailure {
  int rule_index;  // in the report summary's table
  uint32_t field;
  bool added;  // not in the earlier report (--since)
  char value[VALUE_MAX + 1];
};

struct WorkRecord {
  unsigned long line;
  char id[ID_MAX + 1];
  char contract_id[CONTRACT_ID_MAX + 1];
  int first;               // its first failure in the pool
  int shown;               // failures in the pool
  unsigned long left_out;  // failures that did not fit the pool
};

struct Worklist {
  int record_count;
  WorkRecord records[WORKLIST_RECORDS];
  int failure_count;
  WorkFailure failures[WORKLIST_FAILURES];
  bool full;                // a failing record came after the list was closed
  unsigned long last_line;  // of the last failing record seen
  bool last_listed;         // whether that record is in the list
};

// Progress since an earlier report of the same program. A failure is known by
// its staff identifier, contract identifier, field and rule (lines move when
// records are added or removed); a key that stands several times counts as
// often. The earlier report's keys are held in a fixed open-addressing table
// of PROGRESS_SLOTS slots, filled to at most PROGRESS_KEYS_MAX different keys
// (48 bytes each, 12 MB); an earlier report with more is refused. A return
// of the largest institution holds some tens of thousands of records, and a
// run stops at 1,000 errors unless told otherwise.
constexpr int PROGRESS_SLOTS = 1 << 18;
constexpr int PROGRESS_KEYS_MAX = PROGRESS_SLOTS / 4 * 3;  // 196,608
constexpr int PROGRESS_RULES_MAX = 2 * RULES_MAX;

struct FailureKey {
  uint32_t rule;  // 0 for an empty slot
  uint32_t field;
  uint32_t count;  // of the earlier report, less those matched since
  char id[ID_MAX + 1];
  char contract_id[CONTRACT_ID_MAX + 1];
};

struct ProgressRule {
  uint32_t rule;
  uint32_t field;
  uint32_t severity;
  char field_name[FIELD_NAME_MAX + 1];
  unsigned long fixed, added, open;
};

struct Progress {
  bool asked;          // --since was given, and both reports can be compared
  bool earlier_empty;  // the earlier report is empty: nothing to compare
  int key_count;
  FailureKey keys[PROGRESS_SLOTS];
  unsigned long fixed, added, open;
  int rule_count;
  ProgressRule rules[PROGRESS_RULES_MAX];
};

// How the run stands, in the order the verdict is decided (the first that
// applies): a run that did not finish, one that cannot be judged, one that
// stopped at its limit, an empty file, one without a country, one with
// errors, one ready to submit.
enum VerdictKind {
  VERDICT_INTERNAL_ERROR,  // the information file records an internal error
  VERDICT_EMPTY_REPORT,    // stopped during its start
  VERDICT_CUT_REPORT,      // stopped while it wrote the report
  VERDICT_NO_INFO,         // no information file beside the report
  VERDICT_STRUCTURE_STOP,  // stopped by a data structure error
  VERDICT_STOPPED,         // no totals and no recorded reason
  VERDICT_ERROR_LIMIT,     // stopped at its error limit
  VERDICT_NO_RECORDS,      // finished, but read no record
  VERDICT_NO_COUNTRY,      // finished without -g1..-g4
  VERDICT_NOT_READY,       // finished with errors or unreadable lines
  VERDICT_READY,           // finished clean under a country
};

enum Tone { TONE_READY, TONE_NOT_READY, TONE_UNSURE };  // green, red, amber

struct Verdict {
  VerdictKind kind;
  Tone tone;
  unsigned long records;  // NumberOfRecords
  unsigned long errors;   // NumberOfErrors, or the report's count without totals
  unsigned long warnings;
  unsigned long error_limit;
  unsigned countries;
  char line[512];  // the verdict line, as printed
};

struct PageSource {
  const char *report_name;     // as given on the command line
  const char *info_name;       // the information file looked for
  const char *run_time;        // when the report was written, "" when unknown
  const char *long_text_name;  // the long-text file read, "" for none
  const char *rule_meta_name;  // the rule metadata file looked for
  const char *previous_name;   // the earlier report (--since), "" for none
  const char *entries_name;    // the valid-entries file read, "" for none
  const char *catalogue;       // the rule catalogue's page, whose rule-NNNNN anchors the rules
};

// The valid-entries lists and the damage found in the whole file
// (explain.h).
struct ValidEntries;
struct DamageScan;

// The one model of a run that the writers read.
struct RunModel {
  PageSource source;
  ReportSummary report;
  InfoFile info;
  RuleMeta meta;
  Worklist worklist;
  Progress progress;
  Verdict verdict;
  const ValidEntries *entries;  // empty without a valid-entries file
  DamageScan *damage;           // filled as the report is read
};

// The sink that fills the worklist and, with --since, matches each failure
// with the earlier report's keys; the sink that records those keys.
FailureSink worklist_sink(RunModel *model);
FailureSink previous_sink(RunModel *model);
// After both reports were read: the fixed failures, per rule and in all.
void finish_progress(RunModel *model, const ReportSummary *previous);
// Decides the verdict once everything is gathered.
void decide_verdict(RunModel *model);

// Writes the page; false when a write failed.
bool write_page(FILE *page, const RunModel *model);
// Writes the JSON summary, what the page shows; false when a write failed.
bool write_json(FILE *json, const RunModel *model);

// The length of the UTF-8 sequence at text (at most left bytes), 0 when it
// is not one.
// What a rule's long text adds to the rule's text: most long texts repeat the
// text (with or without its closing full stop) and go on with more, and only
// the rest, without the punctuation that joined it, is worth showing under it.
// The long text itself when it does not begin with the text as a whole word.
const char *long_text_rest(const char *text, const char *long_text);
size_t utf8_length(const unsigned char *text, size_t left);

// Copies at most size - 1 characters and terminates the copy.
void copy_bounded(char *to, size_t size, const char *from, size_t length);
