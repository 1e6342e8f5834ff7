// Section/key=value run-record files (the information file and the
// institution's control file).
//
// Every operation reads the whole file into a list, works on the list,
// writes the whole file back when it changed something and frees the list.
// Loading puts each section and each key in front of those read before it,
// and new entries also go in front; saving walks the lists from the front.
// So each load and save reverses the order, which readers never notice since
// they look entries up by name.
//
// The rewrite is safe: the new text goes to a temporary file beside the old
// one, which replaces the old file only when the whole text was written and
// flushed. A file that cannot be read, or that its owner made read-only, is
// left exactly as it is; the callers do not test results, so such a failure
// is silent.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "platform/platform.h"

namespace {

enum { PROFILE_LINE_SIZE = 1024, PROFILE_GET_LIMIT = 31 };

struct ProfileKey {
  char *key;
  char *value;
  ProfileKey *next;
};

struct ProfileSection {
  char *name;
  ProfileKey *keys;
  ProfileSection *next;
};

struct ProfileStore {
  ProfileSection *sections;
};

ProfileStore profile_store;

char *copy_text(const char *text, size_t length) {
  char *copy = (char *)malloc(length + 1);
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Letter case is compared as plain ASCII, independent of any locale.
char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

bool same_name(const char *a, const char *b) {
  while (*a != '\0' && ascii_lower(*a) == ascii_lower(*b)) ++a, ++b;
  return ascii_lower(*a) == ascii_lower(*b);
}

ProfileSection *find_section(const char *name) {
  for (ProfileSection *s = profile_store.sections; s; s = s->next)
    if (same_name(s->name, name)) return s;
  return nullptr;
}

ProfileKey *find_key(ProfileSection *section, const char *key) {
  for (ProfileKey *k = section->keys; k; k = k->next)
    if (same_name(k->key, key)) return k;
  return nullptr;
}

ProfileSection *add_section(const char *name, size_t length) {
  ProfileSection *section = (ProfileSection *)calloc(1, sizeof *section);
  if (!section) return nullptr;
  section->name = copy_text(name, length);
  if (!section->name) {
    free(section);
    return nullptr;
  }
  section->next = profile_store.sections;
  profile_store.sections = section;
  return section;
}

bool add_key(ProfileSection *section, const char *key, size_t key_length, const char *value) {
  ProfileKey *entry = (ProfileKey *)calloc(1, sizeof *entry);
  if (!entry) return false;
  entry->key = copy_text(key, key_length);
  entry->value = copy_text(value, strlen(value));
  if (!entry->key || !entry->value) {
    free(entry->key);
    free(entry->value);
    free(entry);
    return false;
  }
  entry->next = section->keys;
  section->keys = entry;
  return true;
}

// One line without its line end: a section header, a key line of the front
// section, or a line that is not kept. False when memory ran out.
bool parse_line(const char *line) {
  const char *close = line[0] == '[' ? strchr(line, ']') : nullptr;
  if (close) return add_section(line + 1, (size_t)(close - line - 1)) != nullptr;
  const char *equals = strchr(line, '=');
  if (!equals || !profile_store.sections) return true;
  return add_key(profile_store.sections, line, (size_t)(equals - line), equals + 1);
}

// The line end is LF or CR LF; a CR without an LF after it (at the end of
// the last line, or of a 1023-character piece) belongs to the line.
void drop_line_end(char *line) {
  size_t n = strlen(line);
  if (n == 0 || line[n - 1] != '\n') return;
  line[--n] = '\0';
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
}

bool read_sections(FILE *file) {
  char line[PROFILE_LINE_SIZE];
  while (fgets(line, sizeof line, file)) {
    drop_line_end(line);
    if (!parse_line(line)) return false;
  }
  return !ferror(file);
}

// Reads the file into the list. A missing file is created empty (so every
// operation leaves the file behind). False when an existing file could not
// be read whole, or memory ran out: the file must then not be rewritten from
// a partial list.
bool profile_load(const char *path) {
  FILE *file = fopen(path, "r");
  if (!file) {
    if (errno != ENOENT) return false;
    FILE *created = fopen(path, "a");
    if (created) fclose(created);
    return true;
  }
  bool ok = read_sections(file);
  fclose(file);
  return ok;
}

void profile_free(void) {
  while (ProfileSection *section = profile_store.sections) {
    profile_store.sections = section->next;
    while (ProfileKey *key = section->keys) {
      section->keys = key->next;
      free(key->key);
      free(key->value);
      free(key);
    }
    free(section->name);
    free(section);
  }
}

bool write_sections(FILE *file) {
  for (ProfileSection *s = profile_store.sections; s; s = s->next) {
    if (fprintf(file, "[%s]\n", s->name) < 0) return false;
    for (ProfileKey *k = s->keys; k; k = k->next)
      if (fprintf(file, "%s=%s\n", k->key, k->value) < 0) return false;
    if (fprintf(file, "\n") < 0) return false;
  }
  return fflush(file) == 0 && !ferror(file);
}

// Writes the list to a temporary file beside the file, which replaces the
// file once the whole text is written and flushed. On any failure the old
// file stays as it was.
void profile_save(const char *path) {
  // Replacing would get round a read-only file: respect its owner's choice.
  if (file_is_read_only(path)) return;
  FileReplacement replacement;
  if (!replacement_begin(&replacement, path)) return;
  if (!write_sections(replacement.file)) {
    replacement_abandon(&replacement);
    return;
  }
  replacement_commit(&replacement);
}

}  // namespace

int profile_set(const char *section, const char *key, const char *value, const char *path) {
  if (profile_load(path)) {
    ProfileSection *s = find_section(section);
    if (!s) s = add_section(section, strlen(section));
    bool changed = false;
    if (s) {
      ProfileKey *k = find_key(s, key);
      if (!k) {
        changed = add_key(s, key, strlen(key), value);
      } else if (char *copy = copy_text(value, strlen(value))) {
        free(k->value);
        k->value = copy;
        changed = true;
      }
    }
    if (changed) profile_save(path);
  }
  profile_free();
  return 1;
}

uint32_t profile_get(const char *section, const char *key, char *result, const char *path) {
  result[0] = '\0';
  profile_load(path);
  ProfileSection *s = find_section(section);
  ProfileKey *k = s ? find_key(s, key) : nullptr;
  if (k) {
    size_t n = 0;
    while (n < PROFILE_GET_LIMIT && k->value[n] != '\0') {
      result[n] = k->value[n];
      ++n;
    }
    result[n] = '\0';
  }
  profile_free();
  return (uint32_t)strlen(result);
}
