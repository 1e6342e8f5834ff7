// The string store and list growth: reference texts are packed back to back
// into blocks of the allocation step's bytes that live until the process
// ends; valid-entry lists grow by the allocation step's slots at a time.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/stops.h"
#include "definition/definition.h"
#include "refdata/lists.h"
#include "refdata/refdata.h"

LoadStatistics load_statistics;

// The block texts are copied into; earlier blocks stay where they are and
// nothing keeps a list of them.
struct StringStore {
  char *block;
  uint32_t size;  // the step when the block was made
  uint32_t used;  // bytes of block taken, terminators included
};
static StringStore string_store;

// The report size of an array of slots: the statistics and messages count
// 4-byte slots whatever the platform's pointer size.
static unsigned long long slot_bytes(uint64_t slots) {
  return 4ull * slots;
}

enum MemoryFailure { NEW_BLOCK, FIRST_ARRAY, GROWN_ARRAY, TRIMMED_ARRAY };

// Reports the size that was asked for (when told to) and stops.
[[noreturn]] static void out_of_memory(MemoryFailure failure, unsigned long long size,
                                       const StoreSettings &settings) {
  fflush(stdout);
  if (settings.messages) switch (failure) {
      case NEW_BLOCK:
        fprintf(stderr, "stralloc Failed allocating %llu bytes.\n", size);
        break;
      case FIRST_ARRAY:
        fprintf(stderr, "Failed allocating %llu bytes.\n", size);
        break;
      case GROWN_ARRAY:
        fprintf(stderr, "Failed reallocating %llu bytes.\n", size);
        break;
      case TRIMMED_ARRAY:
        fprintf(stderr, "Failed reallocating %llu bytes on Cleanup.\n", size);
        break;
    }
  internal_error(IERR_MEMORY);
}

static char *new_block(size_t size, const StoreSettings &settings) {
  char *block = (char *)malloc(size);
  if (!block) out_of_memory(NEW_BLOCK, size, settings);
  return block;
}

// The command line replaces a step of 0 by the default; so does this, for
// callers that set the step themselves.
static uint32_t allocation_step(const StoreSettings &settings) {
  return settings.step ? settings.step : 128;
}

// stralloc for a text whose length n is known.
static const char *store_text(const char *text, size_t n, const StoreSettings &settings) {
  const uint32_t step = allocation_step(settings);
  char *copy;
  if (string_store.block && string_store.used + n + 1 < string_store.size) {
    copy = string_store.block + string_store.used;
    string_store.used += (uint32_t)(n + 1);
  } else if (n + 1 > step) {
    // A text of step characters or more gets a block of its own size; the
    // current block stays current for the texts after it.
    copy = new_block(n + 1, settings);
  } else {
    string_store.block = new_block(step, settings);
    string_store.size = step;
    string_store.used = (uint32_t)(n + 1);
    copy = string_store.block;
  }
  memcpy(copy, text, n + 1);
  if (settings.trace) {
    snprintf(settings.trace, settings.trace_size, "stralloc: %s", copy);
    printf("%s\n", settings.trace);
  }
  return copy;
}

const char *stralloc(const char *text, const StoreSettings &settings) {
  return store_text(text, strlen(text), settings);
}

// The slots actually reserved for a list of the given capacity: step slots
// doubled until they hold it. The capacity grows by step as the loading
// statistics describe, but the array is moved only when the reserve
// doubles, so that loading a long list stays linear.
static uint64_t reserved_slots(uint64_t capacity, uint32_t step) {
  uint64_t slots = step;
  while (slots < capacity) slots *= 2;
  return slots;
}

static void grow_list(ValidEntryList *list, uint32_t step, const StoreSettings &settings) {
  const uint64_t capacity = (uint64_t)list->capacity + step;
  const uint64_t slots = reserved_slots(capacity, step);
  void *grown = capacity <= UINT32_MAX && slots <= SIZE_MAX / sizeof *list->entries
                    ? realloc(list->entries, (size_t)slots * sizeof *list->entries)
                    : nullptr;
  if (!grown) out_of_memory(GROWN_ARRAY, slot_bytes(capacity), settings);
  list->entries = (const char **)grown;
  list->capacity = (uint32_t)capacity;
  ++load_statistics.reallocations;
}

void add_valid_entry(ValidEntryList *list, const char *text, const StoreSettings &settings) {
  const uint32_t step = allocation_step(settings);
  drop_entry_index(list);  // the index no longer covers the list
  if (list->count == 0) {
    list->capacity = step;
    list->entries = (const char **)calloc(step, sizeof *list->entries);
    if (!list->entries) out_of_memory(FIRST_ARRAY, slot_bytes(step), settings);
  } else if (list->count >= list->capacity) {
    grow_list(list, step, settings);
  }
  const size_t n = strlen(text);
  ++load_statistics.entries;
  load_statistics.bytes += (uint32_t)(n + 4);
  list->entries[list->count++] = store_text(text, n, settings);
}

void trim_valid_entries(ValidEntryList *list, const StoreSettings &settings) {
  if (!list->entries) return;
  drop_entry_index(list);  // it points into the array that moves
  void *trimmed = realloc(list->entries, (list->count ? list->count : 1) * sizeof *list->entries);
  if (!trimmed) out_of_memory(TRIMMED_ARRAY, slot_bytes(list->count), settings);
  list->entries = (const char **)trimmed;
  list->capacity = list->count;
}
