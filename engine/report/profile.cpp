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
// A file that changes many times in a run can be held in memory instead
// (profile_hold): its list stays, each operation works on it as though the
// file had been written and read again in between, and the file is written
// only when the run says its contents must be on the disk (profile_write).
// What the file holds then is what the same operations on the file give.
//
// Files are read, replaced and created through the platform unit, which
// follows a record's links only where another user cannot have planted them.
// The rewrite is safe: the new text goes to a temporary file beside the old
// one (beside the file a symbolic link names), which replaces the old file
// only when the whole text was written and flushed to the disk; where the
// folder refuses this user that but the file may be written, it is rewritten
// in place. A file that cannot be read whole, or that cannot be written
// (read-only for this user, a folder in its place, a link that may not be
// followed), is left exactly as it is, and a held file's write reports it.
#include "report/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

enum { PROFILE_LINE_SIZE = 1024, PROFILE_GET_LIMIT = 31, HELD_FILES = 2 };

struct ProfileKey {
  char *key;
  char *value;
  size_t value_size;  // bytes allocated for the value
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

// A file held in memory. Its list is either the file's text as a load reads
// it, or (once a value was set) what the last save would have written.
struct HeldFile {
  char path[PLATFORM_PATH_SIZE];  // empty: the slot is free
  ProfileStore store;
  bool as_written;  // the file's text is the store written out
  bool changed;     // not yet on the disk
  bool unreadable;  // could not be read whole: nothing is kept or written
  // Whether the store reads back reversed (reads_back_reversed), kept as
  // values are set: 1 yes, 0 no, -1 not known.
  int reads_back;
  RecordAttributes earlier;  // what a new file gets (profile_keep_attributes)
};

HeldFile held_files[HELD_FILES];

// Paths whose direct write (a file that is not held) failed since their
// last profile_write, which then tells of it: by a hash, as such a path may
// be too long to keep.
enum { FAILED_WRITES = 8 };
unsigned long long failed_writes[FAILED_WRITES];

unsigned long long path_hash(const char *path) {
  unsigned long long hash = 14695981039346656037ull;
  for (const char *c = path; *c != '\0'; ++c) hash = (hash ^ (unsigned char)*c) * 1099511628211ull;
  return hash | 1;  // never 0, the free slot
}

void note_failed_write(const char *path) {
  const unsigned long long hash = path_hash(path);
  for (unsigned long long &slot : failed_writes)
    if (slot == hash) return;
  for (unsigned long long &slot : failed_writes)
    if (slot == 0) {
      slot = hash;
      return;
    }
  failed_writes[FAILED_WRITES - 1] = hash;  // the oldest failures are told by their own results
}

// True, and forgotten, when a direct write of the path failed.
bool take_failed_write(const char *path) {
  const unsigned long long hash = path_hash(path);
  for (unsigned long long &slot : failed_writes)
    if (slot == hash) {
      slot = 0;
      return true;
    }
  return false;
}

// The text of a store, written out; grown when a longer text needs it.
struct TextBuffer {
  char *text;
  size_t size;
  size_t length;
};

TextBuffer text_buffer;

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

// The first section of that name, or with `last` the last one (which a load
// of the written store would put first).
ProfileSection *find_section(const ProfileStore &store, const char *name, bool last) {
  ProfileSection *found = nullptr;
  for (ProfileSection *s = store.sections; s; s = s->next)
    if (same_name(s->name, name)) {
      found = s;
      if (!last) break;
    }
  return found;
}

ProfileKey *find_key(ProfileSection *section, const char *key, bool last) {
  ProfileKey *found = nullptr;
  for (ProfileKey *k = section->keys; k; k = k->next)
    if (same_name(k->key, key)) {
      found = k;
      if (!last) break;
    }
  return found;
}

ProfileSection *add_section(ProfileStore &store, const char *name, size_t length) {
  ProfileSection *section = (ProfileSection *)calloc(1, sizeof *section);
  if (!section) return nullptr;
  section->name = copy_text(name, length);
  if (!section->name) {
    free(section);
    return nullptr;
  }
  section->next = store.sections;
  store.sections = section;
  return section;
}

bool add_key(ProfileSection *section, const char *key, size_t key_length, const char *value) {
  ProfileKey *entry = (ProfileKey *)calloc(1, sizeof *entry);
  if (!entry) return false;
  const size_t value_length = strlen(value);
  entry->key = copy_text(key, key_length);
  entry->value = copy_text(value, value_length);
  if (!entry->key || !entry->value) {
    free(entry->key);
    free(entry->value);
    free(entry);
    return false;
  }
  entry->value_size = value_length + 1;
  entry->next = section->keys;
  section->keys = entry;
  return true;
}

// A value set again and again (a message under -y) reuses its memory.
bool replace_value(ProfileKey *entry, const char *value) {
  const size_t n = strlen(value) + 1;
  if (n > entry->value_size) {
    char *grown = (char *)realloc(entry->value, n);
    if (!grown) return false;
    entry->value = grown;
    entry->value_size = n;
  }
  memcpy(entry->value, value, n);
  return true;
}

// One line without its line end: a section header, a key line of the front
// section, or a line that is not kept. False when memory ran out.
bool parse_line(ProfileStore &store, const char *line) {
  const char *close = line[0] == '[' ? strchr(line, ']') : nullptr;
  if (close) return add_section(store, line + 1, (size_t)(close - line - 1)) != nullptr;
  const char *equals = strchr(line, '=');
  if (!equals || !store.sections) return true;
  return add_key(store.sections, line, (size_t)(equals - line), equals + 1);
}

// The line end is LF or CR LF; a CR without an LF after it (at the end of
// the last line, or of a 1023-character piece) belongs to the line.
bool take_line(ProfileStore &store, char *line) {
  size_t n = strlen(line);
  if (n > 0 && line[n - 1] == '\n') {
    line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  }
  return parse_line(store, line);
}

bool read_file(ProfileStore &store, FILE *file) {
  char line[PROFILE_LINE_SIZE];
  while (fgets(line, sizeof line, file))
    if (!take_line(store, line)) return false;
  return !ferror(file);
}

// Reads a text as read_file reads a file of that text: in pieces of up to
// PROFILE_LINE_SIZE - 1 characters, each ending at its line feed.
bool read_text(ProfileStore &store, const char *text) {
  char line[PROFILE_LINE_SIZE];
  while (*text != '\0') {
    size_t n = 0;
    while (n < sizeof line - 1 && text[n] != '\0') {
      line[n] = text[n];
      if (text[n++] == '\n') break;
    }
    line[n] = '\0';
    text += n;
    if (!take_line(store, line)) return false;
  }
  return true;
}

void free_store(ProfileStore &store) {
  while (ProfileSection *section = store.sections) {
    store.sections = section->next;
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

bool append(const char *text) {
  const size_t n = strlen(text);
  if (text_buffer.length + n + 1 > text_buffer.size) {
    size_t size = text_buffer.size ? text_buffer.size : 1024;
    while (size < text_buffer.length + n + 1) size *= 2;
    char *grown = (char *)realloc(text_buffer.text, size);
    if (!grown) return false;
    text_buffer.text = grown;
    text_buffer.size = size;
  }
  memcpy(text_buffer.text + text_buffer.length, text, n + 1);
  text_buffer.length += n;
  return true;
}

// The store written out into text_buffer: "[%s]\n" per section, "%s=%s\n"
// per key and an empty line after each section. False when memory ran out.
bool write_text(const ProfileStore &store) {
  text_buffer.length = 0;
  if (!append("")) return false;
  for (ProfileSection *s = store.sections; s; s = s->next) {
    if (!append("[") || !append(s->name) || !append("]\n")) return false;
    for (ProfileKey *k = s->keys; k; k = k->next)
      if (!append(k->key) || !append("=") || !append(k->value) || !append("\n")) return false;
    if (!append("\n")) return false;
  }
  return true;
}

bool save_file(const ProfileStore &store, const char *path,
               const RecordAttributes &earlier = RecordAttributes{});

// Reads the file into the list. A missing file is created empty (so every
// operation leaves the file behind). False when an existing file could not
// be read whole, or memory ran out: the file must then not be rewritten from
// a partial list.
bool load_file(ProfileStore &store, const char *path) {
  FILE *file = record_open(path);
  if (!file) {
    if (errno != ENOENT) return false;
    if (!save_file(store, path)) {
      // Not created: the operation's own write tells, or a lookup reads empty.
    }
    return true;
  }
  bool ok = read_file(store, file);
  fclose(file);
  return ok;
}

bool write_whole(FILE *file) {
  bool ok = fwrite(text_buffer.text, 1, text_buffer.length, file) == text_buffer.length;
  return fflush(file) == 0 && !ferror(file) && ok;
}

// Writes the list over the file, through the platform's replacement: on any
// failure the old file stays as it was. False when the file could not be
// written whole, whatever the reason (a read-only file among them: replacing
// it would get round its owner's choice, so it is not replaced).
bool save_file(const ProfileStore &store, const char *path, const RecordAttributes &earlier) {
  if (!write_text(store)) return false;
  FileReplacement replacement;
  if (!replacement_begin_as(&replacement, path, earlier)) return false;
  if (write_whole(replacement.file)) return replacement_commit(&replacement);
  replacement_abandon(&replacement);
  return false;
}

// Sets the key in the list; false when memory ran out and nothing changed.
bool set_value(ProfileStore &store, const char *section, const char *key, const char *value) {
  ProfileSection *s = find_section(store, section, false);
  if (!s) s = add_section(store, section, strlen(section));
  if (!s) return false;
  ProfileKey *k = find_key(s, key, false);
  return k ? replace_value(k, value) : add_key(s, key, strlen(key), value);
}

// The value the list holds (searched from the back when `last`), at most
// PROFILE_GET_LIMIT characters of it; the empty text when there is none.
void get_value(const ProfileStore &store, const char *section, const char *key, char *result,
               bool last) {
  result[0] = '\0';
  ProfileSection *s = find_section(store, section, last);
  ProfileKey *k = s ? find_key(s, key, last) : nullptr;
  if (!k) return;
  size_t n = 0;
  while (n < PROFILE_GET_LIMIT && k->value[n] != '\0') {
    result[n] = k->value[n];
    ++n;
  }
  result[n] = '\0';
}

// True when a line of the written text is read back as the line that was
// written: no line feed in it, no carriage return at its end, and short
// enough to be read in one piece.
bool line_reads_back(const char *text, size_t before) {
  const size_t n = strlen(text);
  return before + n <= PROFILE_LINE_SIZE - 2 && !memchr(text, '\n', n) &&
         (n == 0 || text[n - 1] != '\r');
}

bool entry_reads_back(const char *section, const char *key, const char *value) {
  return !strchr(section, ']') && line_reads_back(section, 2) && key[0] != '[' &&
         !strpbrk(key, "=\n") && line_reads_back(value, strlen(key) + 1);
}

// True when writing the list and loading the text again gives the same
// entries in reverse order, as it does for every ordinary list: then a load
// is the reversal, done in place. Otherwise the text itself is read.
bool reads_back_reversed(const ProfileStore &store) {
  for (ProfileSection *s = store.sections; s; s = s->next) {
    if (!s->keys && !entry_reads_back(s->name, "", "")) return false;
    for (ProfileKey *k = s->keys; k; k = k->next)
      if (!entry_reads_back(s->name, k->key, k->value)) return false;
  }
  return true;
}

bool held_reads_back(HeldFile &held) {
  if (held.reads_back < 0) held.reads_back = reads_back_reversed(held.store) ? 1 : 0;
  return held.reads_back == 1;
}

template <typename Entry>
Entry *reversed(Entry *list) {
  Entry *front = nullptr;
  while (list) {
    Entry *next = list->next;
    list->next = front;
    front = list;
    list = next;
  }
  return front;
}

// The held list as a load of the file's present text would give it.
bool held_as_read(HeldFile &held) {
  if (!held.as_written) return true;
  held.as_written = false;
  if (held_reads_back(held)) {
    held.store.sections = reversed(held.store.sections);
    for (ProfileSection *s = held.store.sections; s; s = s->next) s->keys = reversed(s->keys);
    return true;
  }
  if (!write_text(held.store)) {
    held.as_written = true;
    return false;
  }
  ProfileStore read{};
  bool ok = read_text(read, text_buffer.text);
  free_store(held.store);
  held.store = read;
  held.reads_back = -1;
  return ok;
}

HeldFile *find_held(const char *path) {
  for (HeldFile &held : held_files)
    if (held.path[0] != '\0' && strcmp(held.path, path) == 0) return &held;
  return nullptr;
}

}  // namespace

bool profile_hold(const char *path, bool fresh) {
  if (find_held(path)) return true;
  for (HeldFile &held : held_files) {
    if (held.path[0] != '\0') continue;
    if (strlen(path) >= sizeof held.path) return false;
    memcpy(held.path, path, strlen(path) + 1);
    held.store = ProfileStore{};
    held.as_written = false;
    held.changed = false;
    held.reads_back = -1;
    held.unreadable = false;
    held.earlier = RecordAttributes{};
    if (fresh) return true;
    // What the first operation on the file would read; like it, a missing
    // file is created (at the first write).
    FILE *file = record_open(path);
    if (!file) {
      held.changed = errno == ENOENT;
      held.unreadable = !held.changed;
      return true;
    }
    if (!read_file(held.store, file)) held.unreadable = true;
    fclose(file);
    return true;
  }
  return false;
}

void profile_keep_attributes(const char *path, const RecordAttributes &earlier) {
  if (HeldFile *held = find_held(path)) held->earlier = earlier;
}

bool profile_write(const char *path) {
  HeldFile *held = find_held(path);
  if (!held) return !take_failed_write(path);
  // A file that could not be read is not rewritten from what little was
  // read, and so cannot be brought up to date.
  if (held->unreadable) return false;
  if (!held->changed) return true;
  if (!save_file(held->store, path, held->earlier)) return false;
  held->changed = false;
  return true;
}

bool profile_release(const char *path) {
  bool ok = profile_write(path);
  if (HeldFile *held = find_held(path)) {
    free_store(held->store);
    held->path[0] = '\0';
  }
  return ok;
}

int profile_set(const char *section, const char *key, const char *value, const char *path) {
  if (HeldFile *held = find_held(path)) {
    if (!held->unreadable && held_as_read(*held) && set_value(held->store, section, key, value)) {
      held->as_written = held->changed = true;
      if (held->reads_back == 1 && !entry_reads_back(section, key, value)) held->reads_back = 0;
      return 1;
    }
    return 0;
  }
  ProfileStore store{};
  const bool saved =
      load_file(store, path) && set_value(store, section, key, value) && save_file(store, path);
  free_store(store);
  if (!saved) note_failed_write(path);
  return saved ? 1 : 0;
}

uint32_t profile_get(const char *section, const char *key, char *result, const char *path) {
  if (HeldFile *held = find_held(path)) {
    if (held->as_written && !held_reads_back(*held)) {
      ProfileStore read{};
      if (write_text(held->store)) read_text(read, text_buffer.text);
      get_value(read, section, key, result, false);
      free_store(read);
    } else {
      get_value(held->store, section, key, result, held->as_written);
    }
    return (uint32_t)strlen(result);
  }
  ProfileStore store{};
  load_file(store, path);
  get_value(store, section, key, result, false);
  free_store(store);
  return (uint32_t)strlen(result);
}
