// The run driver: start-up, the loop over the data file, the end of a run.
#include "run/run.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/ascii.h"
#include "base/stops.h"
#include "base/text_line.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "input/fields.h"
#include "input/line.h"
#include "input/reader.h"
#include "input/scan.h"
#include "input/split.h"
#include "platform/platform.h"
#include "program.h"
#include "refdata/refdata.h"
#include "report/profile.h"
#include "report/report.h"
#include "report/rule_texts.h"
#include "run/files.h"

RunState run_state;

const char *const ENGINE_VERSION_MAJOR = "2";
const char *const ENGINE_VERSION_MINOR = "27";

// The data file's lines: into the line buffer, or in place in the block.
static LineReader reader;

// An over-long line is reported before its other checks. When the run goes
// on, its first LINE_TEXT_MAX characters are the line; every byte after
// them that is not white space, legal or not, is folded into the checksum as
// the character check folds a line's bytes, so that a file's checksum does
// not depend on the length of its lines.
static void pass_over_line_rest(void) {
  snprintf(run_state.message_text, sizeof run_state.message_text,
           "Line longer than 4094 characters in Line %08lu", (unsigned long)run_state.line_number);
  structure_error();
  const uint8_t folded = pass_over_rest(reader, data_file());
  run_state.checksum = (int8_t)(run_state.checksum ^ (int8_t)folded);
}

// Whether the current line holds only bytes from 0x20 to 0x7F (tabs too
// where they are legal): then it holds no NUL of its own.
static bool line_clean;

// Every byte counts, NUL bytes included: a NUL is reported like any other
// byte below 0x20 (shown as \0, since a NUL cannot stand inside the message).
// In tab-separated input the tab is the separator and legal; it is white
// space, so it leaves the checksum as it is. The checksum takes every byte
// that is not white space, legal or not: one scan checks and folds the
// line, and only a line with an illegal byte is looked at again. A clean
// line in place was checked by the scan that found its end.
static void check_characters(const char *line, const ReadLine &got) {
  line_clean = true;
  if (got.in_block && reader.scan.clean) {
    run_state.checksum = (int8_t)(run_state.checksum ^ (int8_t)reader.scan.folded);
    return;
  }
  const bool tab_separated = run_options.input_type == INPUT_TAB;
  const uint32_t n = run_state.line_length;
  const CharacterScan scan = scan_characters(line, n, tab_separated);
  run_state.checksum = (int8_t)(run_state.checksum ^ (int8_t)scan.folded);
  line_clean = scan.first_illegal >= n;
  // Each illegal byte in turn: the next one is found by the same check from
  // the byte after it (whose fold is not wanted: the line's is taken).
  for (uint32_t p = scan.first_illegal; p < n;
       p += 1 + scan_characters(line + p + 1, n - p - 1, tab_separated).first_illegal) {
    unsigned char c = (unsigned char)line[p];
    // Put together by hand (text_line.h), as under -y every line may hold
    // such a byte.
    TextLine message = text_line(run_state.message_text, sizeof run_state.message_text);
    put_text(message, "\nIllegal character (");
    if (c == '\0')
      put_text(message, "\\0");
    else
      put_char(message, (char)c);
    put_text(message, ") in Data File, Line ");
    put_number(message, run_state.line_number, 1);
    put_text(message, " at position ");
    put_number(message, p + 1, 1);
    put_text(message, ".\nProcessing terminated due to illegal character.\n");
    structure_error();
  }
}

// Copies the first count characters of from, fewer when a NUL comes first,
// into to, a text buffer of N bytes, and clears the rest of it (a count of
// N or more is cut to N - 1).
template <size_t N>
static void copy_prefix(char (&to)[N], const char *from, uint32_t count) {
  if (count > N - 1) count = N - 1;
  uint32_t n = 0;
  for (; n < count && from[n] != '\0'; ++n) to[n] = from[n];
  for (; n < N; ++n) to[n] = '\0';
}

// The field ends that the split of the current line found; none until it
// is split.
static FieldEnds line_ends;

// The starts of fixed-length fields never change: a line at least this long
// holds them all (set before the first line), and the count of full fields
// reads them from a plan made then.
static uint64_t whole_fixed_line;
static FixedPlan fixed_plan;

// A line whose fields are read after it (fields_read) is split; of any
// other only the counts that the split would return are taken, with
// nothing stored: no NUL, start or end that no one would read. Of a clean
// line in place the scan that found its end counted the separators.
static void split_line(char *line, bool fields_read, bool in_block) {
  const RecordDefinition *def = record_definition;
  const int32_t n = (int32_t)def->field_count;
  line_ends.count = 0;
  if (run_state.line_length == 0) {
    snprintf(run_state.message_text, sizeof run_state.message_text,
             "Zero length line(ln= %08lu) in Data File.", (unsigned long)run_state.line_number);
    structure_error();
    return;
  }
  // Only records whose identifier has '0' as its third character must be full.
  const bool must_be_full = run_state.record_id[2] == '0';
  switch (run_options.input_type) {
    case INPUT_TAB:
      if (fields_read) split_tab(line, def->fields, def->field_count);
      break;
    case INPUT_FIXED: {
      const uint32_t length = run_state.line_length;
      uint32_t count = def->field_count;
      if (fields_read)
        count = count_full_fields_planned(fixed_plan, line, length, def->fields, def->field_count,
                                          line_clean ? &line_ends : nullptr);
      else if (length < whole_fixed_line)
        count = count_fitting_fields(length, def->fields, def->field_count);
      if ((int32_t)count < n && must_be_full) {
        snprintf(run_state.message_text, sizeof run_state.message_text,
                 "Only %d full field(s) in Line %08lu\n", (int)count,
                 (unsigned long)run_state.line_number);
        structure_error();
      }
      break;
    }
    default: {
      int32_t count;
      if (fields_read)
        count = split_comma(line, def->fields, def->field_count, def->field_count, &line_ends);
      else if (in_block && reader.scan.clean)
        count =
            counted_comma_fields(reader.scan.separators, reader.scan.quote_error, def->field_count);
      else
        count = count_comma_fields(line, def->field_count);
      if (count == -1) {
        snprintf(run_state.message_text, sizeof run_state.message_text,
                 "Illegal character (\") in Data File\n");
        structure_error();
      }
      if (count < n && must_be_full) {
        snprintf(run_state.message_text, sizeof run_state.message_text,
                 "Only %d fields in Line %08lu\n", (int)count,
                 (unsigned long)run_state.line_number);
        structure_error();
      }
    }
  }
}

static void show_progress(uint32_t errors_at_start) {
  if (run_options.quiet) return;
  if ((run_state.line_number - 1) % 50 == 0)
    printf("\n%08lu: ", (unsigned long)(run_state.line_number - 1));
  fputs(report_counts.error_count == errors_at_start ? "." : "X", stdout);
}

static void validate_line(void) {
  const RecordDefinition *def = record_definition;
  if (run_options.no_validation && !run_options.batch_mode) return;
  field_values_line(run_state.line, run_state.line_length, run_options.input_type == INPUT_FIXED);
  field_values_hold(&line_ends);
  if (run_options.batch_mode) {
    for (uint32_t i = 0; i < def->field_count; ++i) {
      const uint32_t result = validate_field(i, run_state.line_number);
      write_field_values(i, result);
    }
  } else {
    validate_fields(run_state.line_number);
  }
  field_values_release();
}

static void read_error(void) {
  // A read error is no end of file: the run would otherwise report the
  // lines read so far as the whole file.
  if (!run_options.batch_mode) {
    fflush(stdout);
    fprintf(stderr, "Can't read: %s\n", run_state.data_file_name);
  }
  internal_error(IERR_FINPUT);
}

StoreSettings store_settings(void) {
  const bool trace = run_options.debug_level >= 9;
  return StoreSettings{run_options.allocation_step, !run_options.batch_mode,
                       trace ? run_state.message_text : nullptr,
                       trace ? sizeof run_state.message_text : 0};
}

LoadSettings load_settings(void) {
  return LoadSettings{store_settings(), !run_options.batch_mode, run_options.reference_directory,
                      record_definition->field_count};
}

// The short rule texts are opened here, as raw bytes and as a reference
// file (never waited for, a plain file only), and read by the rule text
// store, which keeps the file until the run releases the texts.
static void load_short_rule_texts(void) {
  char file_name[32];
  snprintf(file_name, sizeof file_name, "%s.bin", record_definition->record_code);
  FILE *file = input_open(file_name);
  if (!file) {
    fflush(stdout);
    fprintf(stderr, "Can't open: %s\n", file_name);  // in batch mode too
    internal_error(IERR_FINPUT);
  }
  load_rule_texts(file);
}

void load_reference_data(void) {
  if (run_options.explain) load_short_rule_texts();
  const LoadSettings settings = load_settings();
  load_postcodes(settings);
  load_klem_codes(settings);
  load_valid_entries(record_definition, settings);
}

static void start_run(int argc, char **argv) {
  const RecordDefinition *def = record_definition;
  run_state.start_time = (int32_t)time(nullptr);
  snprintf(run_state.program_name, sizeof run_state.program_name, "%s", argv[0] ? argv[0] : "");
  reset_run_options();
  parse_command_line(argc, argv);
  if (run_options.batch_mode) apply_batch_settings();
  if (!run_options.batch_mode) {
    fprintf(stderr, "DORV Record Validation Program\n");
    fprintf(stderr, "%s.\n", run_state.program_name);
    fprintf(stderr, "Validation Rules Version %s\n", def->rules_version);
    fprintf(stderr, "Date written: %s\n", def->date_written);
    if (run_options.debug_level >= 1) {
      snprintf(run_state.message_text, sizeof run_state.message_text, "Sizeof FLD:%u\n",
               (unsigned)sizeof(FLD));
      printf("%s\n", run_state.message_text);
    }
  }
  open_run_files();
  // The run rebuilds the information file, in memory until it must be on
  // the disk: at the end of the start-up, at a fatal stop and at the end.
  // The old one goes first, so that it is never taken for this run's; a name
  // that leads through a link that may not be followed stops the run here.
  start_information_file();
  load_reference_data();
  write_report_header();
  if (!run_options.batch_mode) {
    char version[16];
    snprintf(version, sizeof version, "%s.%s", ENGINE_VERSION_MAJOR, ENGINE_VERSION_MINOR);
    profile_set("Main", "Version", version, information_file_name());
  }
  profile_set("Main", "RulesVersion", def->rules_version, information_file_name());
  profile_set("Main", "DateWritten", def->date_written, information_file_name());
  save_information_file();
  run_state.line_number = 1;
  memset(run_state.line, 0, sizeof run_state.line);
}

// A run under -z outside batch mode reads no field of a line after its
// split (validate_line returns before the field access names the line): its
// lines are checked where they lie in the reader's block, and only a line
// that the block does not hold whole is copied; none is split, only counted.
// The first line is always copied and split: its INSTID is read from the
// line buffer, where a start beyond a short line's end reads empty.
static void process_lines(void) {
  const RecordDefinition *def = record_definition;
  FILE *const file = data_file();
  const bool fields_unread = run_options.no_validation && !run_options.batch_mode;
  const bool comma_separated = run_options.input_type == INPUT_COMMA;
  whole_fixed_line = whole_line_length(def->fields, def->field_count);
  plan_fixed_fields(&fixed_plan, def->fields, def->field_count);
  prepare_field_calls();
  for (;;) {
    const bool first_line = run_state.line_number == 1;
    const bool fields_read = !fields_unread || first_line;
    const ReadLine got = read_line(reader, file, run_state.line, !fields_read, comma_separated);
    if (got.bytes == 0) break;
    if (run_options.max_errors != 0 && report_counts.error_count >= run_options.max_errors) break;
    const uint32_t errors_at_start = report_counts.error_count;
    char *const line = got.text;
    if (reader.line_goes_on) pass_over_line_rest();
    run_state.line_length = remove_line_end(line, got.bytes);
    check_characters(line, got);
    // The identifier is read before the split; a quoted one starts after its quote.
    const bool quoted = run_options.input_type == INPUT_COMMA && line[0] == '"';
    copy_prefix(run_state.record_id, line + (quoted ? 1 : 0), def->fields[FIELD_RECID].length);
    split_line(line, fields_read, got.in_block);
    if (first_line)
      copy_prefix(run_state.institution_id, run_state.line + def->fields[FIELD_INSTID].start,
                  def->fields[FIELD_INSTID].length);
    if (run_options.batch_mode && run_options.batch_number != 0) {
      fprintf(report_files.batch_output, "%07lu", (unsigned long)run_options.batch_number);
      fprintf(report_files.batch_output, "%06lu", (unsigned long)run_state.line_number);
    }
    validate_line();
    show_progress(errors_at_start);
    ++run_state.line_number;
    if (run_options.max_errors != 0 && report_counts.error_count > run_options.max_errors &&
        !run_options.batch_mode)
      printf("\nThe maximum number of errors has been exceeded.\nProcessing will be terminated.\n");
    if (!got.in_block) scan_clear_line(run_state.line, got.bytes);
    if (run_options.batch_mode) fputs("\n", report_files.batch_output);
  }
  if (reader.failed) read_error();
}

static int end_run(int argc, char **argv) {
  --run_state.line_number;
  if (run_options.batch_mode) write_rule_summary();
  close_run_files();
  run_state.end_time = (int32_t)time(nullptr);
  write_completion(argc, argv);
  if (run_options.explain) release_rule_texts();
  if (run_options.wait_at_exit) getchar();
  return report_counts.error_count == 0 ? 1 : 0;
}

int run_program(const RecordDefinition *definition, int argc, char **argv) {
  record_definition = definition;
  start_run(argc, argv);
  process_lines();
  int status = end_run(argc, argv);
  end_process(status);
}
