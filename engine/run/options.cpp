// The command line: switches into RunOptions and the usage text.
#include "definition/options.h"

#include <cstdio>
#include <cstring>

#include "base/numbers.h"
#include "base/stops.h"
#include "definition/definition.h"
#include "report/report.h"
#include "run/run.h"

// Turns the command line into run_options: start_run first puts the defaults here, then
// parse_command_line walks the arguments, and in batch mode apply_batch_settings overrides part of
// the result. The order matters, since a reset after parsing would wipe out the switches.
// record_definition must be set beforehand, because -i checks against its field count and marks
// its fields, and the usage text prints its versions. A bad argument ends the run through
// internal_error, so parsing returns only when each argument was accepted.
void reset_run_options(void) {
  memset(&run_options, 0, sizeof run_options);
  run_options.input_type = INPUT_COMMA;
  run_options.output_type = OUTPUT_DEFAULT;
  run_options.max_errors = 1000;
  run_options.max_warnings = 1000;
  run_options.warning_level = 10;
  snprintf(run_options.reference_directory, sizeof run_options.reference_directory, "../");
  run_options.allocation_step = 128;
}

// Runs after parse_command_line, so these values win over switches such as -v or -z wherever they
// stood on the line. It also sets raw_output and explain again after parsing may have cleared them
// for a -u output; explain makes load_reference_data load the short rule texts. Limits, country,
// input type and ignored rules keep what the command line gave.
void apply_batch_settings(void) {
  run_options.verbose = 0;
  run_options.raw_output = 1;
  run_options.explain = 1;
  run_options.update_control_file = 0;
  run_options.wait_at_exit = 0;
  run_options.no_validation = 0;
  run_options.debug_level = 0;
  run_options.quiet = 1;
  run_options.allow_structure_errors = 0;
  run_options.output_type = OUTPUT_FIXED;
}

// Today's meaning within the int range on every platform, whatever the size
// of a long; a longer number stops at the nearest end of the range.
int32_t command_line_number(const char *text) {
  // The comparison is made in 64 bits, before narrowing: 3000000000 is above INT32_MAX and gives
  // 2147483647, where a plain cast would wrap to a negative number.
  const int64_t number = decimal_number(text);
  if (number > INT32_MAX) return INT32_MAX;
  if (number < INT32_MIN) return INT32_MIN;
  return (int32_t)number;
}

// Messages of the command line are written only while batch mode is off:
// a -f earlier on the line silences the ones after it.
static void complain(const char *format, const char *text) {
  if (!run_options.batch_mode) fprintf(stderr, format, text);
}

static void unknown_switch(const char *argument) {
  complain("Unknown command line switch: %s\n", argument);
  internal_error(IERR_SWITCH);
}

// A text argument that does not fit its buffer is refused, never cut.
static void copy_argument(char *buffer, size_t size, const char *text, const char *what) {
  // The terminating NUL needs a byte too, hence >=: a buffer of 32 bytes takes at most 31
  // characters, the limit that the message prints as size - 1.
  if (strlen(text) >= size) {
    if (!run_options.batch_mode)
      fprintf(stderr, "%s is too long (at most %u characters): %s\n", what, (unsigned)(size - 1),
              text);
    internal_error(IERR_SWITCH);
  }
  memcpy(buffer, text, strlen(text) + 1);
}

// The input type of -t<letter>, or 0. The report layouts of -u<letter> are
// the report's (layout_of_output_letter).
static uint32_t input_letter(char c) {
  switch (c) {
    case 'c':
    case 'C':
      return INPUT_COMMA;
    case 't':
    case 'T':
      return INPUT_TAB;
    case 'f':
    case 'F':
      return INPUT_FIXED;
    default:
      return 0;
  }
}

static void read_switch(const char *argument) {
  const char *rest = argument + 2;  // the switch's own argument
  switch (argument[1]) {
    case 'b':
    case 'B':
      run_options.wait_at_exit = 1;
      break;
    case 'q':
    case 'Q':
      run_options.quiet = 1;
      break;
    case 'v':
    case 'V':
      run_options.verbose = 1;
      break;
    case 'r':
    case 'R':
      run_options.raw_output = 1;
      break;
    case 'h':
    case 'H':
      run_options.database_format = 1;
      break;
    case 'x':
    case 'X':
      run_options.explain = 1;
      break;
    case 'y':
    case 'Y':
      run_options.allow_structure_errors = 1;
      break;
    case 'z':
    case 'Z':
      run_options.no_validation = 1;
      break;
    case 'c':
    case 'C':
      run_options.update_control_file = 1;
      break;
    case 'n':
    case 'N':
      run_options.only_listed_fields = 1;
      break;
    case 's':
    case 'S':
      break;  // accepted, no effect
    case 'e':
    case 'E':
      run_options.max_errors = run_options.max_warnings = (uint32_t)command_line_number(rest);
      break;
    case 'w':
    case 'W':
      run_options.warning_level = (uint32_t)command_line_number(rest);
      break;
    case 'a':
    case 'A': {
      // A step of 0 (or a negative one, which would wrap to a huge block)
      // cannot size a block or grow a list: such a value keeps the default.
      const int32_t step = command_line_number(rest);
      run_options.allocation_step = step > 0 ? (uint32_t)step : 128;
      break;
    }
    case 'd':
    case 'D':
      run_options.debug_level = (uint32_t)command_line_number(rest);
      break;
    case 'f':
    case 'F':
      run_options.batch_mode = 1;
      run_options.batch_number = (uint32_t)command_line_number(rest);
      break;
    case 'i':
    case 'I': {
      uint32_t n = (uint32_t)command_line_number(rest);
      if (n == 0 || n > record_definition->field_count) {
        if (!run_options.batch_mode) fprintf(stderr, "Field number out of range %u\n", n);
        internal_error(IERR_SWITCH);
      }
      record_definition->fields[n - 1].skip = 1;
      break;
    }
    case 'j':
    case 'J':
      if (run_options.ignored_rule_count >= MAX_IGNORED_RULES) {
        if (!run_options.batch_mode) fprintf(stderr, "Too many rules to ignore.");
        internal_error(IERR_SWITCH);
      }
      run_options.ignored_rules[run_options.ignored_rule_count++] = command_line_number(rest);
      break;
    case 'g':
    case 'G':
    case 'l':
    case 'L':
      if (rest[0] < '1' || rest[0] > '6') unknown_switch(argument);
      run_options.country[rest[0] - '0'] = 1;
      break;
    case 't':
    case 'T':
      if (!input_letter(rest[0])) unknown_switch(argument);
      run_options.input_type = input_letter(rest[0]);
      break;
    case 'u':
    case 'U': {
      const ReportLayout *layout = layout_of_output_letter(rest[0]);
      if (!layout) unknown_switch(argument);
      run_options.output_type = layout->output_type;
      break;
    }
    case 'o':
    case 'O':
      copy_argument(run_options.batch_output_path, sizeof run_options.batch_output_path, rest,
                    "Batch output path");
      break;
    case 'p':
    case 'P':
      copy_argument(run_options.reference_directory, sizeof run_options.reference_directory, rest,
                    "Reference directory");
      break;
    default:
      unknown_switch(argument);
  }
}

// The switches of the usage text, one line each; the report layouts' from
// their rows.
static const char *const usage_switches[] = {
    "\t-b\tWait for keypress before exiting\n",
    "\t-e<n>\tMaximum number of errors (Default 1000)\n",
    "\t-g<n>\tCountry of Institution : England(g1), Scotland(g2),\n\t\t Wales(g3), N.Ireland(g4)\n",
    "\t-i<nnn>\tDon't validate field <nnn>\n",
    "\t-j<nnn>\tIgnore rule <nnn>\n",
    "\t-n\tIgnore all fields EXCEPT those given by -i\n",
    "\t-p<dir>\tlook for klemcode,postcode in <dir>\n",
    "\t-q\tQuiet mode\n",
    report_layouts[LAYOUT_DATABASE].usage,
    report_layouts[LAYOUT_RAW].usage,
    "\t-tc\tInput is comma separated\n",
    "\t-tf\tInput is fixed length\n",
    report_layouts[LAYOUT_COMMA].usage,
    report_layouts[LAYOUT_FIXED].usage,
    "\t-v\tVerbose Output\n",
    "\t-w<nn>\tSet warning level (-w0) to include warnings in error file\n",
    "\t-x\tExplain Errors (Wide Output)\n",
    "\t-y\tAllows Data Structure Errors in data\n",
};

// Needs the program name, which start_run stores before it parses the arguments.
static void write_usage(FILE *to) {
  fprintf(to, "DORV Record Validation Program. \n");
  fprintf(to, "Validation Rules Version %s\n", record_definition->rules_version);
  fprintf(to, "Date written: %s\n", record_definition->date_written);
  fprintf(to, "Usage: %s <filename> [switches]\n\n", run_state.program_name);
  fprintf(to, "Switches are:\n");
  for (const char *line : usage_switches) fputs(line, to);
}

void print_usage(void) {
  write_usage(stderr);
  end_process(-1);
}

// Asked for on purpose, the usage text and the versions go to standard
// output and end the run with status 0 (-1 when they could not be written).
static void print_help_or_version(bool version) {
  if (version) {
    printf("%s - DORV Record Validation Program\n", record_definition->record_code);
    printf("Engine version %s.%s\n", ENGINE_VERSION_MAJOR, ENGINE_VERSION_MINOR);
    printf("Validation Rules Version %s\n", record_definition->rules_version);
    printf("Date written: %s\n", record_definition->date_written);
  } else {
    write_usage(stdout);
  }
  // Buffered text may fail only when it is flushed, so the flush comes first; ferror catches a
  // write that failed earlier.
  end_process(fflush(stdout) == 0 && !ferror(stdout) ? 0 : -1);
}

void parse_command_line(int argc, char **argv) {
  if (argc == 1) print_usage();
  // Only alone: anywhere else a "--" argument is an unknown switch as before.
  if (argc == 2 && strcmp(argv[1], "--help") == 0) print_help_or_version(false);
  if (argc == 2 && strcmp(argv[1], "--version") == 0) print_help_or_version(true);
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    if (argument[0] != '-') {
      if (run_state.data_file_name[0] == '\0') {
        copy_argument(run_state.data_file_name, sizeof run_state.data_file_name, argument,
                      "Data file name");
      } else {
        complain("Too many input files: %s\n", argument);
        internal_error(IERR_MINPUT);
      }
      continue;
    }
    read_switch(argument);
  }
  // The -u of a full-text layout turns the other layouts' switches and -x off.
  for (const ReportLayout &layout : report_layouts)
    if (layout.full_text && layout.output_type == run_options.output_type) {
      run_options.database_format = 0;
      run_options.explain = 0;
      run_options.raw_output = 0;
      run_options.verbose = 0;
    }
}
