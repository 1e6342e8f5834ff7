// Inside the reference-data subsystem: the string store, list growth and
// trimming, and the three loaders.
#pragma once

#include "definition/definition.h"
#include "refdata/lists.h"

struct LoadStatistics {
  uint32_t entries;
  uint32_t bytes;
  uint32_t reallocations;
};
extern LoadStatistics load_statistics;

const char *stralloc(const char *text);
void add_valid_entry(ValidEntryList *list, const char *text);
void load_reference_data(void);

// Each loads one file into its lists, prints its loading messages and
// statistics (outside batch mode), or ends the run.
void load_postcodes(void);
void load_klem_codes(void);
void load_valid_entries(void);

// Shrinks a list's array to exactly count slots (capacity becomes count) and
// drops its index; a list without an array is left alone. Stops the run
// when that fails.
void trim_valid_entries(ValidEntryList *list);
