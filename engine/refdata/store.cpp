// The string store and list growth.
#include <cstdlib>
#include <cstring>

#include "engine.h"

LoadStatistics load_statistics;

const char *stralloc(const char *text) {
  size_t n = strlen(text) + 1;
  char *copy = (char *)malloc(n);
  memcpy(copy, text, n);
  return copy;
}

void add_valid_entry(ValidEntryList *list, const char *text) {
  if (list->count >= list->capacity) {
    list->capacity += 128;
    list->entries = (const char **)realloc(list->entries, list->capacity * sizeof *list->entries);
  }
  list->entries[list->count++] = stralloc(text);
}
