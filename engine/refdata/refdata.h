// Inside the reference-data subsystem: the string store, list growth and
// trimming, and the three loaders. Each is told by its caller (the run
// driver, from the switches) what it needs: the allocation step, whether
// messages are printed, the reference directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "definition/definition.h"
#include "refdata/lists.h"

struct LoadStatistics {
  uint32_t entries;
  uint32_t bytes;
  uint32_t reallocations;
};
extern LoadStatistics load_statistics;

// What the string store is told.
struct StoreSettings {
  uint32_t step;  // -a: the bytes of a text block and the slots a list grows by (0: 128)
  bool messages;  // a memory failure is told on standard error before the stop
  // With -d9 or more, each stored text is written into this buffer as
  // "stralloc: <text>" and then to standard output; null: no trace.
  char *trace;
  size_t trace_size;
};

// Each stops the run through internal_error when memory runs out.
const char *stralloc(const char *text, const StoreSettings &settings);
void add_valid_entry(ValidEntryList *list, const char *text, const StoreSettings &settings);
// Shrinks a list's array to exactly count slots (capacity becomes count) and
// drops its index; a list without an array is left alone.
void trim_valid_entries(ValidEntryList *list, const StoreSettings &settings);

// What the loaders are told.
struct LoadSettings {
  StoreSettings store;
  bool messages;  // the loading lines and statistics, and why a file stops the run
  const char *reference_directory;  // -p: searched after the current directory
  // A reference line is split as a data line of this many fields (the
  // record's field count) is; its first three fields are the columns.
  uint32_t line_fields;
};

// Each loads one file into its lists, prints its loading messages and
// statistics (when told to), or ends the run. The valid entries go into the
// lists of the definition's fields.
void load_postcodes(const LoadSettings &settings);
void load_klem_codes(const LoadSettings &settings);
void load_valid_entries(const RecordDefinition *definition, const LoadSettings &settings);

// The Code column of one reference line, split in place in line (a line
// buffer: LINE_BUFFER_SIZE bytes and LINE_PAD NUL bytes after them, NUL
// after the text) into at most line_fields fields, with the Abbrev column
// in abbrev; null for a line without a Code column (no separating comma)
// or whose quotes do not close properly.
const char *reference_line_code(char *line, uint32_t line_fields, const char **abbrev);
