// Completion statistics, the information file totals and the control file.
#include <cstdio>

#include "base/stops.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "report/profile.h"
#include "report/report.h"
#include "run/files.h"
#include "run/run.h"

namespace {

enum {
  NOTE_CONTACT_NAME = 1,
  NOTE_CONTACT_EMAIL = 2,
  NOTE_CONTACT_TELEPHONE = 4,
  NOTE_CONTACT_FAX = 8,
  NOTE_DATA_FILE_NAME = 16,
  NUMBER_SIZE = 16,
  PROFILE_VALUE_SIZE = 32,
  CONTROL_FILE_NAME_SIZE = 32,
  ARGUMENT_KEY_SIZE = 16
};

struct Totals {
  unsigned long lines;
  unsigned long errors;
  unsigned long warnings;
  unsigned long elapsed;
  unsigned long rate;
  char checksum[NUMBER_SIZE];
};

Totals totals;

void take_totals(void) {
  totals.lines = run_state.line_number;
  totals.errors = report_counts.error_count;
  totals.warnings = report_counts.warning_count;
  totals.elapsed = (uint32_t)run_state.end_time - (uint32_t)run_state.start_time;
  totals.rate = totals.elapsed != 0 ? totals.lines / totals.elapsed : totals.lines;
  // The checksum byte is widened as a signed byte: 195 reads 4294967235.
  snprintf(totals.checksum, sizeof totals.checksum, "%u", (unsigned)(int32_t)run_state.checksum);
}

void set_number(const char *section, const char *key, unsigned long value, const char *path) {
  char text[NUMBER_SIZE + 8];
  snprintf(text, sizeof text, "%lu", value);
  profile_set(section, key, text, path);
}

void record_totals(int argc, char **argv) {
  const char *info = information_file_name();
  set_number("Main", "NumberOfRecords", totals.lines, info);
  set_number("Main", "NumberOfErrors", totals.errors, info);
  set_number("Main", "NumberOfWarnings", totals.warnings, info);
  profile_set("Main", "Checksum", totals.checksum, info);
  set_number("Time", "SecondsElapsed", totals.elapsed, info);
  set_number("Time", "SecondsPerRecord", totals.rate, info);
  for (int i = 0; i < argc; ++i) {
    char key[ARGUMENT_KEY_SIZE];
    snprintf(key, sizeof key, "Arg%03u", (unsigned)i);
    profile_set("Args", key, argv[i] ? argv[i] : "", info);
  }
  char count[NUMBER_SIZE];
  snprintf(count, sizeof count, "%u", (unsigned)argc);
  profile_set("Args", "nArgs", count, info);
}

const char *format_name(void) {
  return run_options.input_type == INPUT_COMMA ? "csv" : "asc";
}

// The control file's name is made from the INSTID of the first line. An
// identifier with anything but ASCII letters and digits (a path separator, a
// dot, a blank) could name a file outside the current directory or an
// unexpected one, so such a control file is left alone. An empty identifier
// (a data file without lines) gives the name "_026.ctl" or "_025.ctl" in the
// current directory, which is harmless and kept.
bool institution_id_is_plain(void) {
  for (const char *c = run_state.institution_id; *c != '\0'; ++c) {
    const bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
    const bool digit = *c >= '0' && *c <= '9';
    if (!letter && !digit) return false;
  }
  return true;
}

struct ContactKey {
  const char *key;
  uint32_t note;
};

const ContactKey contact_keys[] = {
    {"Name", NOTE_CONTACT_NAME},
    {"Email", NOTE_CONTACT_EMAIL},
    {"Telephone", NOTE_CONTACT_TELEPHONE},
    {"Fax", NOTE_CONTACT_FAX},
};

// An absent or empty contact value gets an empty key line for the user to
// fill in, and its note.
void check_contacts(const char *control) {
  char value[PROFILE_VALUE_SIZE];
  for (const ContactKey &contact : contact_keys) {
    if (profile_get("Contact", contact.key, value, control) != 0) continue;
    profile_set("Contact", contact.key, "", control);
    run_state.control_notes |= contact.note;
  }
}

// What an update did to the control file, for the console.
struct ControlUpdate {
  char name[CONTROL_FILE_NAME_SIZE];  // empty: the file was left alone
  char lines[NUMBER_SIZE];
  bool transaction_created;
};

// The values of the control file, set in memory; the file is held until
// it is written. A data file named like its own control file is refused
// before the control file is read or anything of the completion recorded.
void update_control_file(ControlUpdate &update) {
  update = ControlUpdate{};
  if (!institution_id_is_plain()) return;
  char *control = update.name;
  snprintf(control, sizeof update.name, "%s_%03u.ctl", run_state.institution_id,
           (unsigned)record_definition->record_number);
  refuse_data_file(control, IERR_FOUTPUT);
  profile_hold(control, false);
  profile_set("Institution", "DORVID", run_state.institution_id, control);
  profile_set("Data", "RecordType", record_definition->record_code, control);
  profile_set("Data", "Format", format_name(), control);
  snprintf(update.lines, sizeof update.lines, "%lu", totals.lines);
  profile_set("Control", "NumberOfRecords", update.lines, control);
  profile_set("Control", "Checksum", totals.checksum, control);
  profile_set("Control", "AutoControl", "True", control);
  char transaction[PROFILE_VALUE_SIZE];
  if (profile_get("Control", "Transaction", transaction, control) == 0) {
    profile_set("Control", "Transaction", "Create", control);
    update.transaction_created = true;
  }
  check_contacts(control);
}

void save_control_file(const ControlUpdate &update) {
  if (update.name[0] != '\0' && !profile_release(update.name)) cannot_write(update.name);
}

void report_control_file(const ControlUpdate &update) {
  if (update.name[0] == '\0') {
    printf(
        "\nControl file not updated: INSTID \"%s\" of line 1 holds characters other than "
        "letters and digits.\n",
        run_state.institution_id);
    return;
  }
  printf("\nUpdating Control File %s...\n", update.name);
  printf("    Format=%s\n", format_name());
  printf("    NumberOfRecords=%s\n", update.lines);
  printf("    Checksum=%s\n", totals.checksum);
  if (update.transaction_created) printf("    Transaction=%s\n", "Create");
  for (const ContactKey &contact : contact_keys)
    if (run_state.control_notes & contact.note) printf("    %s=%s\n", contact.key, "");
}

void write_notes(void) {
  const uint32_t notes = run_state.control_notes;
  if (notes == 0) return;
  printf("\nNote - the following action(s) need to be taken.\n");
  if (notes & NOTE_CONTACT_NAME) printf("    Edit the control file to include a Contact Name.\n");
  if (notes & NOTE_CONTACT_TELEPHONE)
    printf("    Edit the control file to include a Contact Telephone #.\n");
  if ((notes & NOTE_CONTACT_EMAIL) && (notes & NOTE_CONTACT_FAX))
    printf("    Edit the control file to include either a Contact Email or Fax #.\n");
  if (notes & NOTE_DATA_FILE_NAME)
    printf("    The Data File should be called %s_%03u.%s.\n", run_state.institution_id,
           (unsigned)record_definition->record_number, format_name());
}

}  // namespace

// Every file is written, and checked, before the statistics are shown: a
// run that could not write a file stops with internal error IERR_FOUTPUT
// and shows none. The console lines come in the order of the updates.
void write_completion(int argc, char **argv) {
  take_totals();
  // Batch mode clears the switch; it is tested again for callers that set it.
  const bool control = run_options.update_control_file && !run_options.batch_mode;
  ControlUpdate update;
  if (control) update_control_file(update);
  record_totals(argc, argv);
  if (run_options.batch_mode)
    profile_set("Main", "ExitCode", totals.errors == 0 ? "1" : "0", information_file_name());
  save_information_file();
  if (control) save_control_file(update);
  if (run_options.batch_mode) return;
  printf("\n\nComplete. %lu lines from %s were processed \n", totals.lines,
         run_state.data_file_name);
  printf("%lu seconds elapsed. %lu records/second.\n", totals.elapsed, totals.rate);
  printf("%lu Errors in %s\n", totals.errors, error_report_name());
  printf("%lu Warnings in %s\n", totals.warnings, error_report_name());
  if (control) report_control_file(update);
  write_notes();
}

// The note about a misnamed data file (bit 16) is never raised: the control
// file only describes the data file, data files are checked under any name
// (copies, extracts, test files), and the name is settled when the file is
// submitted, so a name check here would warn on nearly every run.
void write_control_file(void) {
  take_totals();
  ControlUpdate update;
  update_control_file(update);
  save_control_file(update);
  report_control_file(update);
}
