// The two fatal stops: data structure errors (the data file cannot be read
// as records) and internal errors (usage, switches, files, memory).
#include "base/stops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text_line.h"
#include "definition/options.h"
#include "report/profile.h"
#include "report/report.h"
#include "run/files.h"
#include "run/run.h"

static const char *const internal_error_names[] = {
    "IERR_USAGE", "IERR_MINPUT", "IERR_SWITCH", "IERR_FINPUT", "IERR_FOUTPUT", "IERR_MEMORY",
};

const char *internal_error_name(uint32_t code) {
  if (code < 1 || code > sizeof internal_error_names / sizeof *internal_error_names) return "";
  return internal_error_names[code - 1];
}

void end_process(int status) {
  fflush(nullptr);
  exit(status);
}

static void wait_for_key(void) {
  if (run_options.wait_at_exit) getchar();
}

// The information file keeps one value per line, so the message is stored
// on one line: the line ends at both ends go, and each run of line ends
// inside becomes one space.
static void record_structure_error(void) {
  char one_line[MESSAGE_TEXT_SIZE];
  const size_t room = sizeof one_line - 1;
  const char *from = run_state.message_text + strspn(run_state.message_text, "\r\n");
  size_t n = 0;
  while (*from != '\0' && n < room) {
    size_t text = strcspn(from, "\r\n");
    if (text > room - n) text = room - n;
    memcpy(one_line + n, from, text);
    n += text;
    from += text;
    if (n == room) break;
    from += strspn(from, "\r\n");
    if (*from != '\0') one_line[n++] = ' ';
  }
  one_line[n] = '\0';
  profile_set("Flags", "DataStructureError", one_line, information_file_name());
}

void structure_error(void) {
  if (run_options.batch_mode) {
    fprintf(report_files.error_report, "%08lu #############    ### ######## %u     ####   #\n",
            (unsigned long)run_state.line_number, 0u);
    fprintf(report_files.errors, "\n%s\n", run_state.message_text);
    fprintf(report_files.summary, "\n%s\n", run_state.message_text);
    record_structure_error();
    close_run_files();
    profile_set("Main", "ExitCode", "0", information_file_name());
    save_information_file();
    end_process(0);
  }
  // "\n%-16s Line %08lu: Data Structure Error" put together once by hand
  // (text_line.h), as a run under -y may meet an error on every line; then
  // " %s\n" with the message for the report, ", please see error file. \n"
  // on standard error.
  static char text[sizeof run_state.data_file_name + sizeof run_state.message_text + 64];
  TextLine line = text_line(text, sizeof text);
  put_char(line, '\n');
  put_padded(line, run_state.data_file_name, 16);
  put_text(line, " Line ");
  put_number(line, run_state.line_number, 8);
  put_text(line, ": Data Structure Error");
  const size_t start = line.length;
  put_char(line, ' ');
  put_text(line, run_state.message_text);
  put_char(line, '\n');
  fwrite(line.text, 1, line.length, report_files.error_report);
  fflush(stdout);
  line.length = start;
  put_text(line, ", please see error file. \n");
  fwrite(line.text, 1, line.length, stderr);
  record_structure_error();
  // Ending with status 0 says that the run's files are whole: they are
  // checked as at the end of a run.
  if (!run_options.allow_structure_errors) {
    close_run_files();
    save_information_file();
  }
  wait_for_key();
  if (run_options.allow_structure_errors) return;
  end_process(0);
}

// The information file, held in memory, is written if it still can be; a
// failure to write it is not reported again (the stop may be that failure).
void internal_error(uint32_t code) {
  fflush(stdout);
  if (run_options.batch_mode) {
    fprintf(stderr, "%08lu #############    ### ######## %u      ####   #\n",
            (unsigned long)run_state.line_number, code);
    if (information_file_name()[0] != '\0') {
      // A stop before the run has taken the file over (a missing data file)
      // replaces an earlier run's file by one that holds only the stop: a
      // caller must never read another run's result beside this stop.
      profile_hold(information_file_name(), true);
      profile_set("Flags", "InternalError", internal_error_name(code), information_file_name());
      if (!profile_write(information_file_name())) {
        // The exit status tells the caller.
      }
    }
    end_process((int)code);
  }
  if (!profile_write(information_file_name())) {
    // The message and the status tell the user.
  }
  if (code != IERR_USAGE)
    fprintf(stderr, "%s- Internal Error: #%u\n", run_state.program_name, code);
  fclose(stderr);
  wait_for_key();
  end_process(-1);
}
