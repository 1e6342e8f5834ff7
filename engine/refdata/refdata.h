// Inside the reference-data subsystem: the three loaders, list trimming and
// the lookup index that list_contains uses for a loaded list.
#pragma once

#include "rules.h"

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

// Builds the list's lookup index once its entries are final (after
// trimming): an open-addressing hash table, in one allocation. When
// memory runs short the list simply keeps no index and is scanned.
void build_entry_index(ValidEntryList *list);
// Releases the index (add_valid_entry does so, since the index would no
// longer cover the list).
void drop_entry_index(ValidEntryList *list);
// entry_index_contains (declared with list_contains) asks the index.
