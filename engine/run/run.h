// Inside the engine: the run driver's state, the run options, the files of
// a run and the fatal stops (engine/run).
#pragma once

#include <cstdio>

#include "rules.h"

// ---------------------------------------------------------------------------
// Run options (engine/run/options.cpp)
// ---------------------------------------------------------------------------

enum { MAX_IGNORED_RULES = 64, PATH_BUFFER_SIZE = 256, DATA_FILE_NAME_SIZE = 255 };

enum InputType : uint32_t { INPUT_COMMA = 1, INPUT_TAB = 2, INPUT_FIXED = 3 };
enum OutputType : uint32_t {
  OUTPUT_DEFAULT = 0,
  OUTPUT_COMMA = 1,
  OUTPUT_TAB = 2,
  OUTPUT_FIXED = 3
};

struct RunOptions {
  uint32_t input_type;                       // -t: InputType
  uint32_t output_type;                      // -u: OutputType
  uint32_t max_errors;                       // -e; 0 = no limit
  uint32_t max_warnings;                     // -e, the same number
  uint32_t warning_level;                    // -w
  int32_t ignored_rules[MAX_IGNORED_RULES];  // -j
  uint32_t ignored_rule_count;
  uint32_t only_listed_fields;                 // -n
  uint32_t country[7];                         // -g/-l flags, indexed 1..6
  char reference_directory[PATH_BUFFER_SIZE];  // -p
  uint32_t quiet;                              // -q
  uint32_t wait_at_exit;                       // -b
  uint32_t verbose;                            // -v
  uint32_t raw_output;                         // -r
  uint32_t database_format;                    // -h
  uint32_t explain;                            // -x
  uint32_t allow_structure_errors;             // -y
  uint32_t no_validation;                      // -z
  uint32_t update_control_file;                // -c
  uint32_t debug_level;                        // -d
  uint32_t allocation_step;                    // -a
  uint32_t batch_mode;                         // -f
  uint32_t batch_number;                       // -f<n>
  char batch_output_path[PATH_BUFFER_SIZE];    // -o
};

extern RunOptions run_options;

// Sets every option to its default (done before the arguments are read).
void reset_run_options(void);
// Reads the arguments into run_options, the skip marks and data_file_name;
// ends the process through internal_error on a malformed command line.
void parse_command_line(int argc, char **argv);
// Forces the batch-mode settings; applied after all switches are read.
void apply_batch_settings(void);
[[noreturn]] void print_usage(void);
// True when the rule number was named with -j.
bool rule_ignored(uint32_t rule);
// The number of a switch (-e, -i, -j, ...): the text's leading decimal
// number after blanks and a sign, 0 when there is none, and beyond the range
// of a 32-bit int the nearest end of that range.
int32_t command_line_number(const char *text);

// ---------------------------------------------------------------------------
// Run state (engine/run/run.cpp)
// ---------------------------------------------------------------------------

enum {
  LINE_BUFFER_SIZE = 4096,
  LINE_READ_SIZE = 4095,
  MESSAGE_TEXT_SIZE = 512,
  INFO_FILE_NAME_SIZE = 32,
  // Bytes after the line buffer, always NUL: a value that starts in the
  // buffer can be read as one eight-byte word (load_word).
  LINE_PAD = 8
};

struct RunState {
  char line[LINE_BUFFER_SIZE + LINE_PAD];  // current line; NUL after its text
  uint32_t line_length;
  uint32_t line_number;    // 1-based; after the loop, lines processed
  uint32_t current_field;  // 0-based index of the field being validated
  char record_id[6];
  char institution_id[5];  // INSTID of line 1
  int8_t checksum;         // XOR of every non-white-space character
  uint32_t error_count;
  uint32_t warning_count;
  uint32_t warning_limit_noted;
  uint32_t field_result;  // validate_field's result
  int32_t start_time;
  int32_t end_time;
  char program_name[PATH_BUFFER_SIZE];
  char data_file_name[DATA_FILE_NAME_SIZE];
  char info_file_name[INFO_FILE_NAME_SIZE];
  char error_file_name[INFO_FILE_NAME_SIZE];  // the normal run's error report
  char message_text[MESSAGE_TEXT_SIZE];       // shared composing buffer
  FILE *data_file;
  FILE *error_file;
  FILE *batch_output;
  FILE *summary_file;
  FILE *long_message_file;
  FILE *errors_file;
  FILE *warnings_file;
  uint32_t control_notes;  // bits of actions needed on the control file
};

extern RunState run_state;

// Ends the process with the given status (flushes the streams).
[[noreturn]] void end_process(int status);

// Engine version text components ("2" "." "27").
extern const char *const ENGINE_VERSION_MAJOR;
extern const char *const ENGINE_VERSION_MINOR;

// ---------------------------------------------------------------------------
// Start-up files and fatal stops (engine/run/files.cpp, stops.cpp)
// ---------------------------------------------------------------------------

enum InternalErrorCode : uint32_t {
  IERR_USAGE = 1,
  IERR_MINPUT = 2,
  IERR_SWITCH = 3,
  IERR_FINPUT = 4,
  IERR_FOUTPUT = 5,
  IERR_MEMORY = 6
};

// Opens the data file and the run's output files; names the information
// file. Ends the process through internal_error on any failure.
void open_run_files(void);
// Flushes and closes the data file and the run's output files; a write to
// any of them that failed stops the run through cannot_write.
void close_run_files(void);
// Puts the information file that the run holds in memory on the disk;
// stops the run through cannot_write when that fails.
void save_information_file(void);
// Stops the run with "Can't open: <name>: it is the data file" and the
// internal error `code` when the name names the data file (open or closed
// by then): checked before each file the run writes.
void refuse_data_file(const char *name, uint32_t code);
// "Can't write: <name>" (outside batch mode), then internal error
// IERR_FOUTPUT.
[[noreturn]] void cannot_write(const char *name);

// Reports the data structure error composed in run_state.message_text.
// Returns only under -y outside batch mode.
void structure_error(void);
[[noreturn]] void internal_error(uint32_t code);
// "IERR_USAGE" .. "IERR_MEMORY"
const char *internal_error_name(uint32_t code);
