// Inside the engine: the run driver's state, the command line, the loading
// of the reference data, the completion and the fatal stops (engine/run);
// the run's files are in run/files.h.
#pragma once

#include <cstdint>

#include "base/stops.h"
#include "definition/options.h"
#include "input/line.h"
#include "refdata/refdata.h"

// ---------------------------------------------------------------------------
// The command line (engine/run/options.cpp)
// ---------------------------------------------------------------------------

// Sets every option to its default (done before the arguments are read).
void reset_run_options(void);
// Reads the arguments into run_options, the skip marks and data_file_name;
// ends the process through internal_error on a malformed command line.
void parse_command_line(int argc, char **argv);
// Forces the batch-mode settings; applied after all switches are read.
void apply_batch_settings(void);
[[noreturn]] void print_usage(void);
// The number of a switch (-e, -i, -j, ...): the text's leading decimal
// number after blanks and a sign, 0 when there is none, and beyond the range
// of a 32-bit int the nearest end of that range.
int32_t command_line_number(const char *text);

// ---------------------------------------------------------------------------
// Run state (engine/run/run.cpp)
// ---------------------------------------------------------------------------

enum { DATA_FILE_NAME_SIZE = 255, MESSAGE_TEXT_SIZE = 512, INFO_FILE_NAME_SIZE = 32 };

struct RunState {
  char line[LINE_BUFFER_SIZE + LINE_PAD];  // current line; NUL after its text
  uint32_t line_length;
  uint32_t line_number;  // 1-based; after the loop, lines processed
  char record_id[6];
  char institution_id[5];  // INSTID of line 1
  int8_t checksum;         // XOR of every non-white-space character
  int32_t start_time;
  int32_t end_time;
  char program_name[PATH_BUFFER_SIZE];
  char data_file_name[DATA_FILE_NAME_SIZE];
  char message_text[MESSAGE_TEXT_SIZE];  // shared composing buffer
  uint32_t control_notes;                // bits of actions needed on the control file
};

extern RunState run_state;

// What the reference data is loaded by: the switches -a, -d, -p and batch
// mode, the run's message buffer for the trace of -d9, and the record's
// field count.
StoreSettings store_settings(void);
LoadSettings load_settings(void);
// The short rule texts (with -x or in batch mode), then postcode.csv,
// klemcode.csv and the record's valid-entries file; ends the run when one
// cannot be loaded.
void load_reference_data(void);

// The completion statistics on the console and in the information file, and
// the control file of -c (engine/run/completion.cpp).
void write_completion(int argc, char **argv);
void write_control_file(void);

// Ends the process with the given status (flushes the streams).
[[noreturn]] void end_process(int status);

// Engine version text components ("2" "." "27").
extern const char *const ENGINE_VERSION_MAJOR;
extern const char *const ENGINE_VERSION_MINOR;

// ---------------------------------------------------------------------------
// Fatal stops (engine/run/stops.cpp; internal_error in base/stops.h)
// ---------------------------------------------------------------------------

// Reports the data structure error composed in run_state.message_text.
// Returns only under -y outside batch mode.
void structure_error(void);
// "IERR_USAGE" .. "IERR_MEMORY"
const char *internal_error_name(uint32_t code);
