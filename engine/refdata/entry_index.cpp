// The lookup index of a loaded list: an open-addressing hash table (linear
// probing, at most half full) of pointers to the list's entries, so that a
// membership test costs the same for ten codes or two million. The list
// itself keeps its entries, count and order; duplicates are indexed once.
#include <cstdlib>
#include <cstring>

#include "refdata/refdata.h"

// Allocated together with its slots, which follow it in the same block.
struct EntryIndex {
  uint32_t mask;       // slot count - 1; the slot count is a power of two
  const char **slots;  // null for a free slot
};

// FNV-1a over the text's bytes.
static uint32_t text_hash(const char *text) {
  uint32_t hash = 2166136261u;
  for (const unsigned char *c = (const unsigned char *)text; *c; ++c)
    hash = (hash ^ *c) * 16777619u;
  return hash;
}

// The slot that holds text, or the free slot where it belongs.
static const char **find_slot(const EntryIndex *index, const char *text) {
  uint32_t i = text_hash(text) & index->mask;
  const char **slots = index->slots;
  while (slots[i] && strcmp(slots[i], text) != 0) i = (i + 1) & index->mask;
  return &slots[i];
}

void build_entry_index(ValidEntryList *list) {
  drop_entry_index(list);
  if (list->count == 0) return;
  uint64_t slot_count = 8;
  while (slot_count < 2ull * list->count) slot_count *= 2;
  if (slot_count > UINT32_MAX) return;  // no index: the list is scanned
  EntryIndex *index =
      (EntryIndex *)calloc(1, sizeof(EntryIndex) + (size_t)slot_count * sizeof(const char *));
  if (!index) return;
  index->mask = (uint32_t)(slot_count - 1);
  index->slots = (const char **)(index + 1);
  for (uint32_t k = 0; k < list->count; ++k) {
    const char **slot = find_slot(index, list->entries[k]);
    if (!*slot) *slot = list->entries[k];
  }
  list->index = index;
}

void drop_entry_index(ValidEntryList *list) {
  if (!list->index) return;
  free(list->index);
  list->index = nullptr;
}

bool entry_index_contains(const EntryIndex *index, const char *text) {
  return *find_slot(index, text) != nullptr;
}
