// The lookup index of a loaded list: an open-addressing hash table (linear
// probing, at most half full), so that a membership test costs the same for
// ten codes or two million. Each slot holds an entry's hash and its
// position in the list, so that probing compares texts only when the
// hashes agree. The list itself keeps its entries, count and order;
// duplicates are indexed once.
#include <cstdlib>
#include <cstring>

#include "refdata/refdata.h"

struct IndexSlot {
  uint32_t hash;
  uint32_t entry;  // position in the list + 1; 0 for a free slot
};

// Allocated together with its slots, which follow it in the same block.
struct EntryIndex {
  uint32_t mask;               // slot count - 1; the count is a power of two
  const char *const *entries;  // the list's array when the index was built
  IndexSlot *slots;
};

// FNV-1a over the text's bytes.
static uint32_t text_hash(const char *text) {
  uint32_t hash = 2166136261u;
  for (const unsigned char *c = (const unsigned char *)text; *c; ++c)
    hash = (hash ^ *c) * 16777619u;
  return hash;
}

// Exact equality, compared here: codes are a few characters long, too
// short for a call of strcmp to pay.
static bool same_text(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// The slot that holds text (of the given hash), or the free slot where it
// belongs.
static IndexSlot *find_slot(const EntryIndex *index, const char *text, uint32_t hash) {
  uint32_t i = hash & index->mask;
  for (;; i = (i + 1) & index->mask) {
    IndexSlot *slot = &index->slots[i];
    if (slot->entry == 0) return slot;
    if (slot->hash == hash && same_text(index->entries[slot->entry - 1], text)) return slot;
  }
}

static void prefetch(const void *address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, 1);
#else
  (void)address;
#endif
}

// Inserts the entries in list order. The slots are scattered over a table
// much larger than the caches, so each entry's hash is computed a few
// entries ahead and its slot fetched early, and the misses overlap.
static void insert_entries(EntryIndex *index, const ValidEntryList *list) {
  enum { AHEAD = 16 };
  uint32_t hashes[AHEAD];
  for (uint32_t k = 0; k < AHEAD && k < list->count; ++k) {
    hashes[k] = text_hash(list->entries[k]);
    prefetch(&index->slots[hashes[k] & index->mask]);
  }
  for (uint32_t k = 0; k < list->count; ++k) {
    const uint32_t hash = hashes[k % AHEAD];
    if (k + AHEAD < list->count) {
      uint32_t later = text_hash(list->entries[k + AHEAD]);
      hashes[k % AHEAD] = later;
      prefetch(&index->slots[later & index->mask]);
    }
    IndexSlot *slot = find_slot(index, list->entries[k], hash);
    if (slot->entry == 0) *slot = IndexSlot{hash, k + 1};
  }
}

void build_entry_index(ValidEntryList *list) {
  drop_entry_index(list);
  if (list->count == 0) return;
  uint64_t slot_count = 8;
  while (slot_count < 2ull * list->count) slot_count *= 2;
  if (slot_count > UINT32_MAX) return;  // no index: the list is scanned
  EntryIndex *index =
      (EntryIndex *)calloc(1, sizeof(EntryIndex) + (size_t)slot_count * sizeof(IndexSlot));
  if (!index) return;
  index->mask = (uint32_t)(slot_count - 1);
  index->entries = list->entries;
  index->slots = (IndexSlot *)(index + 1);
  insert_entries(index, list);
  list->index = index;
}

void drop_entry_index(ValidEntryList *list) {
  if (!list->index) return;
  free(list->index);
  list->index = nullptr;
}

bool entry_index_contains(const EntryIndex *index, const char *text) {
  return find_slot(index, text, text_hash(text))->entry != 0;
}
