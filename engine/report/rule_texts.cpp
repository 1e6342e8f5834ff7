// Short rule texts (the record code + ".bin") and long rule texts (the record
// code + "rl.csv").
//
// The short-text file is raw bytes, every number an unsigned 32-bit
// big-endian one: the count N, N rule numbers, then N text slots of 32 bytes
// (NUL-terminated unless the text fills its slot). Only an index of rule
// numbers and offsets is kept; each lookup reads its text from the file,
// which stays open for the whole run.
//
// The long-text file is text: a header line, then one line per rule that
// starts with the rule number; the text is the fifth comma-separated column,
// quoted, running to the end of the line.
#include "report/rule_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/long_text_lines.h"
#include "base/stops.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "report/report.h"

namespace {

enum {
  SHORT_TEXT_LENGTH = 32,
  SHORT_TEXT_SLOT = 32,
  LONG_TEXT_SIZE = 600,
  COLUMNS_BEFORE_TEXT = 4
};

struct RuleTextEntry {
  uint32_t rule;
  uint32_t offset;  // file offset of the rule's text slot
};

FILE *short_text_file;
RuleTextEntry *short_text_index;
uint32_t short_text_count;
char short_text[SHORT_TEXT_LENGTH + 1];
char long_text[LONG_TEXT_SIZE];

// A rule-text file that opened but cannot be read (a folder in its place, a
// read error) stops the run as one that cannot be opened, in batch mode too:
// the texts taken from it would be missing or another rule's.
[[noreturn]] void unreadable(const char *suffix) {
  fflush(stdout);
  fprintf(stderr, "Can't open: %s%s\n", record_definition->record_code, suffix);
  internal_error(IERR_FINPUT);
}

// False at the end of the file; a read error stops the run.
bool read_big_endian(FILE *file, uint32_t *value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int c = fgetc(file);
    if (c == EOF && ferror(file)) unreadable(".bin");
    if (c == EOF) return false;
    v = (v << 8) | (uint32_t)c;
  }
  *value = v;
  return true;
}

// A short-text file that does not hold what its count announces would have
// lookups read past its end and show whatever lies there; the run stops as
// for a file that cannot be opened, naming the file and the fault.
[[noreturn]] void malformed_short_texts(const char *fault) {
  fflush(stdout);
  fprintf(stderr, "Can't read: %s.bin: %s\n", record_definition->record_code, fault);
  internal_error(IERR_FINPUT);
}

// The file must hold the count, N rule numbers and N text slots, and every
// offset must fit in 32 bits.
void check_short_text_size(FILE *file, uint32_t count) {
  const uint64_t needed = 4 + (uint64_t)count * (4 + SHORT_TEXT_SLOT);
  if (needed > UINT32_MAX) malformed_short_texts("more texts announced than a file can hold");
  if (fseek(file, 0, SEEK_END) != 0) malformed_short_texts("the file cannot be searched");
  long size = ftell(file);
  if (size < 0 || (uint64_t)size < needed)
    malformed_short_texts("the file is shorter than its count of texts needs");
  if (fseek(file, 4, SEEK_SET) != 0) malformed_short_texts("the file cannot be searched");
}

void build_short_text_index(FILE *file, uint32_t count) {
  short_text_index = (RuleTextEntry *)malloc((size_t)count * sizeof *short_text_index);
  if (!short_text_index) internal_error(IERR_MEMORY);
  short_text_count = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (!read_big_endian(file, &short_text_index[i].rule))
      malformed_short_texts("the file is shorter than its count of texts needs");
    short_text_index[i].offset = 4 + 4 * count + SHORT_TEXT_SLOT * i;
  }
}

const RuleTextEntry *find_short_text(uint32_t rule) {
  for (uint32_t i = 0; i < short_text_count; ++i)
    if (short_text_index[i].rule == rule) return &short_text_index[i];
  return nullptr;
}

// The index was checked against the file's size: a slot that cannot be
// reached or read is a read error.
void read_short_text(const RuleTextEntry *entry) {
  if (fseek(short_text_file, (long)entry->offset, SEEK_SET) != 0) unreadable(".bin");
  const size_t n = fread(short_text, 1, SHORT_TEXT_LENGTH, short_text_file);
  if (ferror(short_text_file)) unreadable(".bin");
  short_text[n] = '\0';
}

// "0" before the numbers below 999, as the rule texts write them.
const char *rule_number_prefix(uint32_t rule) {
  return rule < 999 ? "0" : "";
}

// The fifth column of the rule's line, less its opening and closing quote,
// cut to LONG_TEXT_SIZE - 1 characters. A line with fewer than four commas,
// or with nothing for the quotes after the fourth, is reported in the text
// itself, so that the summary shows which rule's line needs mending.
const char *take_long_text(char *line, uint32_t rule) {
  size_t end = strlen(line);
  if (end > 0 && line[end - 1] == '\n') line[--end] = '\0';
  if (end > 0 && line[end - 1] == '\r') line[--end] = '\0';
  char *text = line;
  for (int i = 0; i < COLUMNS_BEFORE_TEXT && text; ++i) {
    text = strchr(text, ',');
    if (text) ++text;
  }
  if (!text || text[0] == '\0' || text[1] == '\0') {
    snprintf(long_text, sizeof long_text, "Long Error Message malformed for Rule %s%u",
             rule_number_prefix(rule), rule);
    return long_text;
  }
  ++text;                            // the opening quote
  size_t length = strlen(text) - 1;  // less the closing quote
  if (length > sizeof long_text - 1) length = sizeof long_text - 1;
  memcpy(long_text, text, length);
  long_text[length] = '\0';
  return long_text;
}

}  // namespace

void load_rule_texts(FILE *file) {
  release_rule_texts();
  short_text_file = file;
  uint32_t count;
  if (!read_big_endian(file, &count)) malformed_short_texts("the file holds no count of texts");
  if (count == 0) return;
  check_short_text_size(file, count);
  if (!run_options.batch_mode) printf("Loading %u Error Strings...", count);
  build_short_text_index(file, count);
  if (!run_options.batch_mode) printf("Done reading %lu strings.\n\n", (unsigned long)count);
}

const char *rule_short_text(uint32_t rule) {
  short_text[0] = '\0';
  if (!run_options.explain) return short_text;
  const RuleTextEntry *entry = find_short_text(rule);
  if (entry)
    read_short_text(entry);
  else if (!run_options.batch_mode)
    snprintf(short_text, sizeof short_text, "No error for %08lx           ", (unsigned long)rule);
  return short_text;
}

// The file is read from its start for each rule (base/long_text_lines.h).
const char *rule_long_text(uint32_t rule) {
  FILE *file = report_files.long_texts;
  if (file) {
    rewind(file);
    char line[LONG_TEXT_LINE_SIZE];
    LongTextLines at;
    uint32_t number;
    while (next_rule_line(file, line, &at, &number))
      if (number == rule) return take_long_text(line, rule);
    if (ferror(file)) unreadable("rl.csv");
  }
  snprintf(long_text, sizeof long_text, "Long Error Message not found for Rule %s%u",
           rule_number_prefix(rule), rule);
  return long_text;
}

// The long-text file is opened with the run's files and read only for the
// batch rule summary, at the end of the run: one that cannot be read stops
// the run where one that cannot be opened does, before the files after it
// are opened.
void check_long_rule_texts(void) {
  FILE *file = report_files.long_texts;
  if (!file) return;
  if (fgetc(file) == EOF && ferror(file)) unreadable("rl.csv");
  rewind(file);
}

void release_rule_texts(void) {
  free(short_text_index);
  short_text_index = nullptr;
  short_text_count = 0;
  if (short_text_file) fclose(short_text_file);
  short_text_file = nullptr;
}
