// The information file of a run, read without changing it: "[Section]" lines
// and key=value lines, names compared without regard to case. A key that
// stands twice counts as its last line, as the validators read it.
#include <cstdlib>
#include <cstring>

#include "summary.h"

namespace {

// Gathers a run's settings and outcome from an INI-style text into an InfoFile, then answers
// questions about the arguments held there. The reader goes line by line, remembers the current
// section, and files each value either through a table of known keys or into the numbered argument
// slots. The functions after it work on those slots alone, so they need a filled InfoFile but no
// open file.
constexpr size_t INFO_LINE_MAX = 1023;

// The first name comes with a length because it may be a key that still has its '=' and value
// behind it. Just the letters a to z are folded, so the result does not depend on the locale.
bool same_name(const char *a, size_t a_length, const char *b) {
  if (strlen(b) != a_length) return false;
  for (size_t i = 0; i < a_length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = (char)(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = (char)(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

struct InfoKey {
  const char *section;
  const char *key;
  size_t offset;  // of the value's buffer in InfoFile
};

// The reader copies every value with the one size INFO_VALUE_MAX + 1, so a member added here must
// be a character buffer of at least that size.
const InfoKey INFO_KEYS[] = {
    {"Main", "NumberOfRecords", offsetof(InfoFile, records)},
    {"Main", "NumberOfErrors", offsetof(InfoFile, errors)},
    {"Main", "NumberOfWarnings", offsetof(InfoFile, warnings)},
    {"Main", "Version", offsetof(InfoFile, version)},
    {"Main", "RulesVersion", offsetof(InfoFile, rules_version)},
    {"Main", "DateWritten", offsetof(InfoFile, date_written)},
    {"Flags", "DataStructureError", offsetof(InfoFile, structure_error)},
    {"Flags", "InternalError", offsetof(InfoFile, internal_error)},
};

// "Arg%03u": the argument's index, or -1.
int argument_index(const char *key, size_t length) {
  // Exactly three digits are required: "Arg012" gives 12, while "Arg12" gives -1.
  if (length != 6 || !same_name(key, 3, "Arg")) return -1;
  int n = 0;
  for (size_t i = 3; i < 6; ++i) {
    if (key[i] < '0' || key[i] > '9') return -1;
    n = n * 10 + (key[i] - '0');
  }
  return n;
}

}  // namespace

void read_info_file(FILE *file, InfoFile *info) {
  memset(info, 0, sizeof *info);
  if (!file) return;
  info->present = true;
  char line[INFO_LINE_MAX + 2];
  char section[INFO_LINE_MAX + 1] = "";
  // Marks the slots that were given, since an argument may be empty text. The count stops at the
  // first gap: with Arg000, Arg001 and Arg003 present it is 2.
  bool seen_args[INFO_ARGS_MAX] = {};
  while (fgets(line, sizeof line, file)) {
    size_t length = strcspn(line, "\r\n");
    line[length] = '\0';
    const char *end = line[0] == '[' ? strchr(line, ']') : nullptr;
    if (end) {
      copy_bounded(section, sizeof section, line + 1, (size_t)(end - line - 1));
      continue;
    }
    const char *equals = strchr(line, '=');
    // Keys ahead of the first section heading belong to no section and are passed over.
    if (!equals || section[0] == '\0') continue;
    const size_t key_length = (size_t)(equals - line);
    const char *value = equals + 1;
    for (const InfoKey &k : INFO_KEYS) {
      if (same_name(section, strlen(section), k.section) && same_name(line, key_length, k.key))
        copy_bounded((char *)info + k.offset, INFO_VALUE_MAX + 1, value, strlen(value));
    }
    if (same_name(section, strlen(section), "Args")) {
      int index = argument_index(line, key_length);
      if (index >= 0 && index < INFO_ARGS_MAX) {
        copy_bounded(info->args[index], sizeof info->args[index], value, strlen(value));
        seen_args[index] = true;
      }
    }
  }
  while (info->arg_count < INFO_ARGS_MAX && seen_args[info->arg_count]) ++info->arg_count;
}

// Argument 0 is skipped, and the first later one without a leading '-' is taken; "" when there is
// none.
const char *info_data_file(const InfoFile *info) {
  for (int i = 1; i < info->arg_count; ++i)
    if (info->args[i][0] != '-') return info->args[i];
  return "";
}

unsigned long info_error_limit(const InfoFile *info) {
  unsigned long limit = 1000;
  for (int i = 1; i < info->arg_count; ++i) {
    const char *a = info->args[i];
    // A later switch replaces an earlier one, so "-e50" followed by "-E200" gives 200. Without
    // such a switch the limit stays 1000.
    if (a[0] == '-' && (a[1] == 'e' || a[1] == 'E')) limit = strtoul(a + 2, nullptr, 10);
  }
  return limit;
}

unsigned info_countries(const InfoFile *info) {
  unsigned countries = 0;
  for (int i = 1; i < info->arg_count; ++i) {
    const char *a = info->args[i];
    const bool country_switch =
        a[0] == '-' && (a[1] == 'g' || a[1] == 'G' || a[1] == 'l' || a[1] == 'L');
    // Digit 1 sets bit 0 and digit 4 sets bit 3, so "-g1" with "-L3" gives 1 | 4 = 5.
    if (country_switch && a[2] >= '1' && a[2] <= '4') countries |= 1u << (a[2] - '1');
  }
  return countries;
}
