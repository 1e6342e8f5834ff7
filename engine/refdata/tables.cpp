// Loading the reference data at start-up: the postcodes, the KLEM subject
// codes and the valid entries of each field. Every line of the three code
// files is read into the loaders' own line buffer and split there into the
// columns Abbrev, Code and Desc; each file either loads whole or ends the
// run: one that opens but cannot be read (a folder in its place, a read
// error) ends it as one that cannot be opened, since its lines read so far
// are no list a record may be checked against.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/stops.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "input/fields.h"
#include "input/line.h"
#include "input/split.h"
#include "platform/platform.h"
#include "refdata/lists.h"
#include "refdata/refdata.h"

ValidEntryList klem_codes;
ValidEntryList postcodes;

enum { REF_ABBREV, REF_CODE, REF_DESC, REFERENCE_COLUMNS };

// The columns of a reference line; only the starts are written (by
// split_comma), the lengths are the most a column can hold.
static FLD reference_layout[REFERENCE_COLUMNS] = {
    {1, "Abbrev", 2, LINE_READ_SIZE - 1, 0, 1, nullptr, nullptr, {}, 0},
    {2, "Code", 2, LINE_READ_SIZE - 1, 0, 1, nullptr, nullptr, {}, 0},
    {3, "Desc", 2, LINE_READ_SIZE - 1, 0, 1, nullptr, nullptr, {}, 0},
};

// The line buffer of the reference lines, all NUL but for the line read.
static char reference_line[LINE_BUFFER_SIZE + LINE_PAD];

[[noreturn]] static void cannot_open(const char *file_name, const LoadSettings &settings) {
  fflush(stdout);
  if (settings.messages) fprintf(stderr, "Can't open: %s\n", file_name);
  internal_error(IERR_FINPUT);
}

// Opens a code file in the current directory, else (when allowed and the
// current directory has none) under the reference directory, whose text is
// put straight before the file name (it ends with its own separator). A
// joined path longer than the 255 characters a path may have is refused,
// not cut: the file then counts as not found. A code file is opened as a
// reference file: never waited for, a plain file only, and none that a
// stranger left in a folder open to all (the default reference folder is
// the parent, which may be /tmp).
static FILE *open_code_file(const char *file_name, const char *reference_directory,
                            const LoadSettings &settings) {
  FILE *file = input_open(file_name);
  if (file || !reference_directory || errno != ENOENT) return file;
  char path[PATH_BUFFER_SIZE];
  int n = snprintf(path, sizeof path, "%s%s", reference_directory, file_name);
  if (n < 0 || (size_t)n >= sizeof path) {
    fflush(stdout);
    if (settings.messages)
      fprintf(stderr, "Reference path too long (at most %u characters): %s%s\n",
              (unsigned)(sizeof path - 1), reference_directory, file_name);
    return nullptr;
  }
  return input_open(path);
}

static void valid_entries_name(char (&name)[32], const RecordDefinition *definition) {
  snprintf(name, sizeof name, "%sva.csv", definition->record_code);
}

// Reads the next line (at most LINE_READ_SIZE - 1 bytes, a longer line in
// pieces) into line, a line buffer that is all NUL before the read. Returns
// how many bytes of the buffer to clear after the line, 0 at the end of
// the file. A line cut short by a NUL byte, or the file's last line
// without a line end, may have left bytes beyond its text: the whole
// buffer is cleared then.
static size_t read_reference_line(FILE *file, char *line) {
  if (!fgets(line, LINE_READ_SIZE, file)) return 0;
  const size_t n = strlen(line);
  if (n == LINE_READ_SIZE - 1 || (n > 0 && line[n - 1] == '\n')) return n;
  return LINE_BUFFER_SIZE + LINE_PAD;
}

// The Code column keeps any line end when it is the last column. A line
// without a Code column adds nothing: its split leaves the Code start of an
// earlier line in place, and no text of an earlier line may be taken.
const char *reference_line_code(char *line, uint32_t line_fields, const char **abbrev) {
  if (split_comma(line, reference_layout, line_fields, REFERENCE_COLUMNS) < 2) return nullptr;
  *abbrev = line + reference_layout[REF_ABBREV].start;
  return line + reference_layout[REF_CODE].start;
}

// Shrinks a loaded list to its entries and, when rules look codes up in
// it, gives it its lookup index.
static void finish_list(ValidEntryList *list, bool looked_up, const LoadSettings &settings) {
  trim_valid_entries(list, settings.store);
  if (looked_up) build_entry_index(list);
}

static void report_loading(const char *words, const LoadSettings &settings) {
  if (settings.messages) printf("Loading %s\n", words);
}

static void report_loaded(const char *words, const LoadSettings &settings) {
  if (!settings.messages) return;
  printf("Finished Reading %lu %s.\n%s need %lu bytes of memory. %lu Reallocations were made\n\n",
         (unsigned long)load_statistics.entries, words, words, (unsigned long)load_statistics.bytes,
         (unsigned long)load_statistics.reallocations);
}

// What a line's Code (and Abbrev) is added to: one list, or the list of
// the field a line names.
struct CodeTarget {
  ValidEntryList *list;                // null: the field's
  const RecordDefinition *definition;  // whose field Abbrev names
};

// A name that is no field's name maps to field 0 (RECID), as find_field does.
static ValidEntryList *target_list(const CodeTarget &target, const char *abbrev) {
  if (target.list) return target.list;
  return &target.definition->fields[find_field(target.definition, abbrev)].valid_entries;
}

// Reads every line of the file; adds each line's Code to its list.
static void read_code_lines(FILE *file, const char *file_name, const CodeTarget &target,
                            const LoadSettings &settings) {
  load_statistics = LoadStatistics{};
  char *const line = reference_line;
  memset(line, 0, sizeof reference_line);
  size_t used;
  while ((used = read_reference_line(file, line)) > 0) {
    const char *abbrev;
    const char *code = reference_line_code(line, settings.line_fields, &abbrev);
    if (code) add_valid_entry(target_list(target, abbrev), code, settings.store);
    memset(line, 0, used);
  }
  const bool read_whole = !ferror(file);
  fclose(file);
  if (!read_whole) cannot_open(file_name, settings);
}

// One free-standing list from a file of the current or reference directory.
static void load_code_list(const char *file_name, const char *words, ValidEntryList *list,
                           bool looked_up, const LoadSettings &settings) {
  FILE *file = open_code_file(file_name, settings.reference_directory, settings);
  if (!file) cannot_open(file_name, settings);
  report_loading(words, settings);
  read_code_lines(file, file_name, CodeTarget{list, nullptr}, settings);
  finish_list(list, looked_up, settings);
  report_loaded(words, settings);
}

void load_postcodes(const LoadSettings &settings) {
  // No rule looks a postcode up: the list is loaded but needs no index.
  load_code_list("postcode.csv", "POSTCODEs", &postcodes, false, settings);
}
void load_klem_codes(const LoadSettings &settings) {
  load_code_list("klemcode.csv", "KLEMCODEs", &klem_codes, true, settings);
}

void load_valid_entries(const RecordDefinition *definition, const LoadSettings &settings) {
  char file_name[32];
  valid_entries_name(file_name, definition);
  FILE *file = open_code_file(file_name, nullptr, settings);
  if (!file) cannot_open(file_name, settings);
  report_loading("Valid Entries", settings);
  read_code_lines(file, file_name, CodeTarget{nullptr, definition}, settings);
  for (uint32_t i = 0; i < definition->field_count; ++i)
    finish_list(&definition->fields[i].valid_entries, true, settings);
  report_loaded("Valid Entries", settings);
}
