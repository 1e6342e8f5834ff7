// Loading the reference data at start-up: the short rule texts (with -x),
// then the postcodes, the KLEM subject codes and the valid entries of each
// field. Every line of the three code files is split into the columns
// Abbrev, Code and Desc; each file either loads whole or ends the run: one
// that opens but cannot be read (a folder in its place, a read error) ends
// it as one that cannot be opened, since its lines read so far are no list
// a record may be checked against.
#include <cstring>

#include "engine.h"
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

[[noreturn]] static void cannot_open(const char *file_name) {
  fflush(stdout);
  if (!run_options.batch_mode) fprintf(stderr, "Can't open: %s\n", file_name);
  internal_error(IERR_FINPUT);
}

// Opens a code file in the current directory, else (when allowed) under the
// reference directory, whose text is put straight before the file name (it
// ends with its own separator). A joined path longer than the 255
// characters a path may have is refused, not cut: the file then counts as
// not found.
static FILE *open_code_file(const char *file_name, bool also_reference_directory) {
  FILE *file = fopen(file_name, "rb");
  if (file || !also_reference_directory) return file;
  char path[PATH_BUFFER_SIZE];
  int n = snprintf(path, sizeof path, "%s%s", run_options.reference_directory, file_name);
  if (n < 0 || (size_t)n >= sizeof path) {
    fflush(stdout);
    if (!run_options.batch_mode)
      fprintf(stderr, "Reference path too long (at most %u characters): %s%s\n",
              (unsigned)(sizeof path - 1), run_options.reference_directory, file_name);
    return nullptr;
  }
  return fopen(path, "rb");
}

// Reads the next line (at most LINE_READ_SIZE - 1 bytes, a longer line in
// pieces) into run_state.line, which is all NUL before the read. Returns
// how many bytes of the buffer to clear after the line, 0 at the end of
// the file. A line cut short by a NUL byte, or the file's last line
// without a line end, may have left bytes beyond its text: the whole
// buffer is cleared then.
static size_t read_reference_line(FILE *file) {
  if (!fgets(run_state.line, LINE_READ_SIZE, file)) return 0;
  const size_t n = strlen(run_state.line);
  if (n == LINE_READ_SIZE - 1 || (n > 0 && run_state.line[n - 1] == '\n')) return n;
  return sizeof run_state.line;
}

// Splits the line just read. Returns the start of its Code column, which
// keeps any line end when it is the last column; null for a line that has
// no Code column (no separating comma) or whose quotes do not close
// properly. Such a line adds nothing: its split leaves the Code start of an
// earlier line in place, and no text of an earlier line may be taken.
static const char *split_reference_line(void) {
  if (split_comma(run_state.line, reference_layout, record_definition->field_count,
                  REFERENCE_COLUMNS) < 2)
    return nullptr;
  return run_state.line + reference_layout[REF_CODE].start;
}

static const char *abbrev_column(void) {
  return run_state.line + reference_layout[REF_ABBREV].start;
}

// Shrinks a loaded list to its entries and, when rules look codes up in
// it, gives it its lookup index.
static void finish_list(ValidEntryList *list, bool looked_up) {
  trim_valid_entries(list);
  if (looked_up) build_entry_index(list);
}

static void report_loading(const char *words) {
  if (!run_options.batch_mode) printf("Loading %s\n", words);
}

static void report_loaded(const char *words) {
  if (run_options.batch_mode) return;
  printf("Finished Reading %lu %s.\n%s need %lu bytes of memory. %lu Reallocations were made\n\n",
         (unsigned long)load_statistics.entries, words, words, (unsigned long)load_statistics.bytes,
         (unsigned long)load_statistics.reallocations);
}

// Reads every line of the file; hands each line's Code (and Abbrev) to add.
static void read_code_lines(FILE *file, const char *file_name,
                            void (*add)(const char *abbrev, const char *code)) {
  load_statistics = LoadStatistics{};
  memset(run_state.line, 0, sizeof run_state.line);
  size_t used;
  while ((used = read_reference_line(file)) > 0) {
    const char *code = split_reference_line();
    if (code) add(abbrev_column(), code);
    memset(run_state.line, 0, used);
  }
  const bool read_whole = !ferror(file);
  fclose(file);
  if (!read_whole) cannot_open(file_name);
}

// One free-standing list from a file of the current or reference directory.
static void load_code_list(const char *file_name, const char *words, ValidEntryList *list,
                           void (*add)(const char *, const char *), bool looked_up) {
  FILE *file = open_code_file(file_name, true);
  if (!file) cannot_open(file_name);
  report_loading(words);
  read_code_lines(file, file_name, add);
  finish_list(list, looked_up);
  report_loaded(words);
}

static void add_postcode(const char *, const char *code) {
  add_valid_entry(&postcodes, code);
}
static void add_klem_code(const char *, const char *code) {
  add_valid_entry(&klem_codes, code);
}

void load_postcodes(void) {
  // No rule looks a postcode up: the list is loaded but needs no index.
  load_code_list("postcode.csv", "POSTCODEs", &postcodes, add_postcode, false);
}
void load_klem_codes(void) {
  load_code_list("klemcode.csv", "KLEMCODEs", &klem_codes, add_klem_code, true);
}

// A name that is no field's name maps to field 0 (RECID), as find_field does.
static void add_field_entry(const char *abbrev, const char *code) {
  add_valid_entry(&record_definition->fields[find_field(abbrev)].valid_entries, code);
}

void load_valid_entries(void) {
  char file_name[32];
  snprintf(file_name, sizeof file_name, "%sva.csv", record_definition->record_code);
  FILE *file = open_code_file(file_name, false);
  if (!file) cannot_open(file_name);
  report_loading("Valid Entries");
  read_code_lines(file, file_name, add_field_entry);
  for (uint32_t i = 0; i < record_definition->field_count; ++i)
    finish_list(&record_definition->fields[i].valid_entries, true);
  report_loaded("Valid Entries");
}

// The short rule texts are opened here, as raw bytes, and read by the rule
// text store, which keeps the file until the run releases the texts.
static void load_short_rule_texts(void) {
  char file_name[32];
  snprintf(file_name, sizeof file_name, "%s.bin", record_definition->record_code);
  FILE *file = fopen(file_name, "rb");
  if (!file) {
    fflush(stdout);
    fprintf(stderr, "Can't open: %s\n", file_name);  // in batch mode too
    internal_error(IERR_FINPUT);
  }
  load_rule_texts(file);
}

void load_reference_data(void) {
  if (run_options.explain) load_short_rule_texts();
  load_postcodes();
  load_klem_codes();
  load_valid_entries();
}
