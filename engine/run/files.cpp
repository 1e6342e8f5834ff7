// The run's files: the data file, the report files and the names of the run
// records (the information file and the error report), opened, written and
// closed here.
#include "run/files.h"

#include <cstdio>
#include <cstring>

#include "base/stops.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "platform/platform.h"
#include "report/profile.h"
#include "report/report.h"
#include "report/rule_texts.h"
#include "run/run.h"

// The files that the run reads and the names of the records it writes; the
// report files are the report's (report_files), opened and closed here.
struct RunFiles {
  FILE *data_file;
  char info_file_name[INFO_FILE_NAME_SIZE];   // "": not named, or not to be written
  char error_file_name[INFO_FILE_NAME_SIZE];  // the normal run's error report
};
static RunFiles files;

FILE *data_file(void) {
  return files.data_file;
}

const char *information_file_name(void) {
  return files.info_file_name;
}

const char *error_report_name(void) {
  return files.error_file_name;
}

void name_run_records(const char *information_file, const char *error_report) {
  RunFiles named = files;
  snprintf(named.info_file_name, sizeof named.info_file_name, "%s", information_file);
  snprintf(named.error_file_name, sizeof named.error_file_name, "%s", error_report);
  files = named;
}

static void cannot_open(const char *name, uint32_t code) {
  fflush(stdout);
  fprintf(stderr, "Can't open: %s\n", name);
  internal_error(code);
}

// The data file as the system knows it, kept after the file is closed: the
// control file, the last file a run writes, is named only at the end.
static FileIdentity data_file_identity;

static void open_data_file(void) {
  files.data_file = fopen(run_state.data_file_name, "rb");
  data_file_identity = file_identity(files.data_file);
}

// A data file named like one of the run's own files (57026.err, 57026.INF,
// a batch file, the -o path, the control file, or a link to one of them)
// would be emptied, deleted or replaced while it is read, or after, and the
// run would report the empty rest as a clean file or destroy the data. Such
// a run stops before it writes that file: with the code of that output file,
// and without recording the stop in an information file that is the data
// file.
void refuse_data_file(const char *name, uint32_t code) {
  if (!names_file(data_file_identity, name)) return;
  fflush(stdout);
  fprintf(stderr, "Can't open: %s: it is the data file\n", name);
  if (strcmp(name, files.info_file_name) == 0) files.info_file_name[0] = '\0';
  internal_error(code);
}

// How long a run waits for another run of the same program in the same
// folder to end before it gives up: long enough for a large file's check,
// short enough that a run started by a scheduler does not hang for ever.
enum { RUN_LOCK_WAIT_SECONDS = 600 };

static void say_waiting(void) {
  printf("Another run of %s is using this folder; waiting for it to end.\n",
         record_definition->record_code);
  fflush(stdout);
}

// One run of a program at a time in a folder: two runs would empty and
// write the same report and records at once. The lock is taken before any
// of them is touched, and the process holds it to its end. A folder that
// refuses the user a new file gets no lock file, and its run goes on (its
// records can only be rewritten in place there). Taken before a batch run
// names its information file, so that a run that gives up records nothing
// in the file of the run it waited for.
static void lock_run_records(void) {
  char name[32];
  snprintf(name, sizeof name, "%s.lock", record_definition->record_code);
  const bool console = !run_options.batch_mode;
  const RunLockResult result =
      run_lock_take(name, RUN_LOCK_WAIT_SECONDS, console ? say_waiting : nullptr);
  if (result == RUN_LOCK_TAKEN || result == RUN_LOCK_NO_ROOM) return;
  if (console) {
    fflush(stdout);
    if (result == RUN_LOCK_TIMED_OUT)
      fprintf(stderr,
              "Can't write: %s: another run of %s still uses this folder after %u seconds\n", name,
              record_definition->record_code, (unsigned)RUN_LOCK_WAIT_SECONDS);
    else
      fprintf(stderr, "Can't write: %s\n", name);
  }
  internal_error(IERR_FOUTPUT);
}

static void open_normal_run_files(void) {
  const RecordDefinition *def = record_definition;
  printf("Processing data file %s.\n", run_state.data_file_name);
  open_data_file();
  if (!files.data_file) cannot_open(run_state.data_file_name, IERR_FINPUT);
  lock_run_records();
  snprintf(files.error_file_name, sizeof files.error_file_name, "%s.err", def->record_code);
  if (run_options.country[COUNTRY_ALTERNATE_REPORT]) files.error_file_name[2] = '1';
  refuse_data_file(files.error_file_name, IERR_FOUTPUT);
  char info_file_name[INFO_FILE_NAME_SIZE];
  snprintf(info_file_name, sizeof info_file_name, "%s.INF", def->record_code);
  refuse_data_file(info_file_name, IERR_FOUTPUT);
  report_files.error_report = output_open(files.error_file_name);
  if (!report_files.error_report) cannot_open(files.error_file_name, IERR_FOUTPUT);
  memcpy(files.info_file_name, info_file_name, sizeof info_file_name);
}

// A batch file read (the long texts) or written. Like the error report and
// the batch output, an output is opened through the platform unit, which
// follows only the links that no other user of a shared folder can have
// planted and empties no file that such a user left there.
static FILE *open_batch_file(const char *name, bool output) {
  if (output) refuse_data_file(name, IERR_FINPUT);
  FILE *file = output ? output_open(name) : input_open(name);
  if (!file) cannot_open(name, IERR_FINPUT);
  return file;
}

enum { BATCH_FILE_NAME_SIZE = 32 };

// The name of a batch file: the batch number and the suffix (".ERRORS").
static void name_batch_file(char (&name)[BATCH_FILE_NAME_SIZE], const char *suffix) {
  snprintf(name, sizeof name, "%08lu%s", (unsigned long)run_options.batch_number, suffix);
}

static void open_batch_run_files(void) {
  char summary[BATCH_FILE_NAME_SIZE], errors[BATCH_FILE_NAME_SIZE], warnings[BATCH_FILE_NAME_SIZE],
      long_texts[BATCH_FILE_NAME_SIZE];
  lock_run_records();
  name_batch_file(files.info_file_name, ".INF");
  name_batch_file(summary, ".SUMMARY");
  name_batch_file(errors, ".ERRORS");
  name_batch_file(warnings, ".WARNINGS");
  snprintf(long_texts, sizeof long_texts, "%srl.csv", record_definition->record_code);

  open_data_file();
  if (!files.data_file) internal_error(IERR_FINPUT);
  refuse_data_file(files.info_file_name, IERR_FINPUT);
  report_files.error_report = stderr;
  refuse_data_file(run_options.batch_output_path, IERR_FINPUT);
  report_files.batch_output = output_open(run_options.batch_output_path);
  if (!report_files.batch_output) internal_error(IERR_FINPUT);
  report_files.long_texts = open_batch_file(long_texts, false);
  check_long_rule_texts();
  report_files.summary = open_batch_file(summary, true);
  report_files.errors = open_batch_file(errors, true);
  report_files.warnings = open_batch_file(warnings, true);
}

void open_run_files(void) {
  if (run_options.batch_mode)
    open_batch_run_files();
  else
    open_normal_run_files();
}

void cannot_write(const char *name) {
  if (!run_options.batch_mode) {
    fflush(stdout);
    fprintf(stderr, "Can't write: %s\n", name);
  }
  internal_error(IERR_FOUTPUT);
}

// True when everything written to the file reached it and it closed.
static bool closed_whole(FILE *file) {
  const bool written = fflush(file) == 0 && !ferror(file);
  return fclose(file) == 0 && written;
}

// The same, with the file's text on the disk before it is closed: a batch
// caller that finds the final information file must find the whole outputs
// it describes, also after a power cut.
static bool closed_on_disk(FILE *file) {
  const bool written = file_to_disk(file);
  return fclose(file) == 0 && written;
}

// Every file is closed; the first that was not written whole is reported.
void close_run_files(void) {
  fclose(files.data_file);
  if (!run_options.batch_mode) {
    if (!closed_whole(report_files.error_report)) cannot_write(files.error_file_name);
    return;
  }
  struct BatchFile {
    FILE *file;
    const char *suffix;  // nullptr: the batch output named with -o
  };
  const BatchFile batch_files[] = {
      {report_files.batch_output, nullptr},
      {report_files.summary, ".SUMMARY"},
      {report_files.errors, ".ERRORS"},
      {report_files.warnings, ".WARNINGS"},
  };
  const char *failed = nullptr;
  char name[BATCH_FILE_NAME_SIZE];
  for (const BatchFile &batch_file : batch_files) {
    if (closed_on_disk(batch_file.file) || failed) continue;
    if (!batch_file.suffix) {
      failed = run_options.batch_output_path;
      continue;
    }
    name_batch_file(name, batch_file.suffix);
    failed = name;
  }
  if (failed) cannot_write(failed);
}

// The new file keeps the old one's permissions (and, for a privileged run,
// its owner and group): a user who kept the file private keeps it so.
void start_information_file(void) {
  RecordAttributes earlier;
  if (!record_remove_keeping(files.info_file_name, &earlier)) cannot_write(files.info_file_name);
  if (!profile_hold(files.info_file_name, true)) cannot_write(files.info_file_name);
  profile_keep_attributes(files.info_file_name, earlier);
}

void save_information_file(void) {
  if (!profile_write(files.info_file_name)) cannot_write(files.info_file_name);
}
