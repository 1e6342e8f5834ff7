// The valid-entries file of the record type, which the summary reads beside
// the report for the codes of each list.
#include <algorithm>
#include <cstring>

#include "explain.h"

namespace {

// Lines of either file are short; a longer one is cut and read as far as
// it goes.
constexpr size_t TABLE_LINE_MAX = 1024;

// One comma-separated column at *p, its double quotes undone, copied into
// the buffer (of at least one byte) as far as it fits; *p moves past the
// column and its comma. True when a comma ended it.
bool next_column(const char **p, char *to, size_t size) {
  const char *c = *p;
  size_t n = 0;
  const bool quoted = *c == '"';
  if (quoted) ++c;
  while (*c != '\0') {
    if (quoted && *c == '"') {
      if (c[1] == '"') {
        ++c;
      } else {
        ++c;
        break;
      }
    } else if (!quoted && *c == ',') {
      break;
    }
    if (n + 1 < size) to[n++] = *c;
    ++c;
  }
  to[n] = '\0';
  while (*c != '\0' && *c != ',') ++c;  // text after a closing quote
  const bool comma = *c == ',';
  if (comma) ++c;
  *p = c;
  return comma;
}

// Reads one line without its line end; false at the end of the file. *ended
// tells whether the line had a line end (only the file's last line may
// lack one).
bool next_line(FILE *file, char *line, size_t size, bool *ended) {
  if (!fgets(line, (int)size, file)) return false;
  size_t length = strlen(line);
  *ended = length > 0 && line[length - 1] == '\n';
  if (!*ended && length == size - 1) {
    *ended = true;
    int c;  // the rest of a line too long to keep
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
  }
  line[strcspn(line, "\r\n")] = '\0';
  return true;
}

bool entry_before(const ValidEntry &a, const ValidEntry &b) {
  const int list = strcmp(a.list, b.list);
  return list != 0 ? list < 0 : strcmp(a.code, b.code) < 0;
}

}  // namespace

bool read_valid_entries(FILE *file, ValidEntries *v) {
  v->present = true;
  v->count = 0;
  v->list_count = 0;
  char line[TABLE_LINE_MAX];
  bool kept_all = true, ended = false;
  while (next_line(file, line, sizeof line, &ended)) {
    const char *p = line;
    char list[FIELD_NAME_MAX + 2], code[CODE_MAX + 2];
    next_column(&p, list, sizeof list);
    const bool described = next_column(&p, code, sizeof code);
    // A line with no field name of a record (a heading, an empty line)
    // names no list that a rule checks. The validators keep the line end
    // in the code of a line without a description, which no value equals:
    // such a code is not allowed, unless the file's last line ends there.
    if (list[0] == '\0' || strlen(list) > FIELD_NAME_MAX || strlen(code) > CODE_MAX) continue;
    if (!described && ended) continue;
    if (v->count == VALID_ENTRIES_MAX) {
      kept_all = false;
      break;
    }
    ValidEntry *e = &v->entries[v->count++];
    copy_bounded(e->list, sizeof e->list, list, strlen(list));
    copy_bounded(e->code, sizeof e->code, code, strlen(code));
    next_column(&p, e->text, sizeof e->text);
  }
  std::stable_sort(v->entries, v->entries + v->count, entry_before);
  for (int i = 0; i < v->count; ++i) {
    if (i > 0 && strcmp(v->entries[i].list, v->entries[i - 1].list) == 0) {
      ++v->lists[v->list_count - 1].count;
      continue;
    }
    if (v->list_count == CODE_LISTS_MAX) {
      v->count = i;
      kept_all = false;
      break;
    }
    EntryList *l = &v->lists[v->list_count++];
    copy_bounded(l->name, sizeof l->name, v->entries[i].list, strlen(v->entries[i].list));
    l->first = i;
    l->count = 1;
  }
  return kept_all && !ferror(file);
}

const EntryList *find_code_list(const ValidEntries *v, const char *name) {
  for (int i = 0; i < v->list_count; ++i)
    if (strcmp(v->lists[i].name, name) == 0) return &v->lists[i];
  return nullptr;
}

const ValidEntry *find_code(const ValidEntries *v, const EntryList *list, const char *code) {
  const ValidEntry *first = v->entries + list->first, *end = first + list->count;
  const ValidEntry *e = std::lower_bound(
      first, end, code, [](const ValidEntry &x, const char *c) { return strcmp(x.code, c) < 0; });
  return e != end && strcmp(e->code, code) == 0 ? e : nullptr;
}
