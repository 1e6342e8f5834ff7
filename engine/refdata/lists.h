// The code lists that the rules look codes up in (the subject codes and the
// postcodes, beside each field's own valid entries), and the lookup index
// kept beside a loaded list (engine/refdata/entry_index.cpp).
#pragma once

#include <cstdint>

#include "definition/definition.h"

extern ValidEntryList klem_codes;
extern ValidEntryList postcodes;

// Builds the list's lookup index once its entries are final (after
// trimming): an open-addressing hash table, in one allocation. When
// memory runs short the list simply keeps no index and is scanned.
void build_entry_index(ValidEntryList *list);
// Releases the index (add_valid_entry does so, since the index would no
// longer cover the list).
void drop_entry_index(ValidEntryList *list);
// Whether a list's lookup index holds an entry equal to text, which is
// length characters long.
bool entry_index_contains(const EntryIndex *index, const char *text, uint32_t length);
// The same for a text of at most eight characters given as its word: its
// characters, the first in the lowest byte, the rest zero.
bool entry_index_contains_word(const EntryIndex *index, uint64_t word, uint32_t length);
