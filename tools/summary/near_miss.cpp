// The allowed code a failing value was most likely meant to be, and the
// advice the page and the JSON give for a failing value.
#include <cstring>

#include "explain.h"

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The text trimmed and in capitals, and with strip_zeros, when all digits,
// without its leading zeros: the form in which codes that differ only by
// leading zeros, blanks around them and letter case are equal.
void code_form(const char *text, bool strip_zeros, char *form, size_t size) {
  const char *start = text;
  while (*start == ' ') ++start;
  size_t length = strlen(start);
  while (length > 0 && start[length - 1] == ' ') --length;
  bool digits = length > 0;
  for (size_t i = 0; i < length; ++i) digits = digits && is_digit(start[i]);
  if (digits && strip_zeros)
    while (length > 1 && *start == '0') ++start, --length;
  size_t n = 0;
  for (size_t i = 0; i < length && n + 1 < size; ++i) form[n++] = upper(start[i]);
  form[n] = '\0';
}

// True when b is a with one character changed, added or left out.
bool one_edit_apart(const char *a, const char *b) {
  size_t la = strlen(a), lb = strlen(b);
  if (la > lb) {
    const char *t = a;
    a = b;
    b = t;
    const size_t tl = la;
    la = lb;
    lb = tl;
  }
  if (lb - la > 1) return false;
  size_t i = 0;
  while (i < la && a[i] == b[i]) ++i;
  if (la == lb) return i < la && strcmp(a + i + 1, b + i + 1) == 0;
  return strcmp(a + i, b + i + 1) == 0;
}

bool is_staff_id(const char *field_name) {
  return strcmp(field_name, "STAFFID") == 0;
}

}  // namespace

NearMiss find_near_miss(const ValidEntries *v, const EntryList *list, const char *field_name,
                        const char *value) {
  NearMiss none = {NEAR_NONE, nullptr};
  if (!list || is_staff_id(field_name)) return none;
  char value_form[VALUE_MAX + 1], value_text[VALUE_MAX + 1];
  code_form(value, true, value_form, sizeof value_form);
  code_form(value, false, value_text, sizeof value_text);
  if (value_form[0] == '\0') return none;
  const ValidEntry *same = nullptr, *edited = nullptr;
  int same_count = 0, edited_count = 0;
  for (int i = list->first; i < list->first + list->count; ++i) {
    const ValidEntry *e = &v->entries[i];
    if (strcmp(e->code, value) == 0) return none;  // the value is allowed: nothing was missed
    char form[CODE_MAX + 1], text[CODE_MAX + 1];
    code_form(e->code, true, form, sizeof form);
    code_form(e->code, false, text, sizeof text);
    if (strcmp(form, value_form) == 0) {
      same = e;
      ++same_count;
    } else if (one_edit_apart(text, value_text)) {
      edited = e;
      ++edited_count;
    }
  }
  if (same_count > 0) return same_count == 1 ? NearMiss{NEAR_SAME_CODE, same} : none;
  // A one-character value is one edit from every one-character code.
  if (edited_count == 1 && strlen(value_text) > 1) return NearMiss{NEAR_ONE_EDIT, edited};
  return none;
}

void value_advice(const ValidEntries *v, const RuleMeta *meta, uint32_t rule,
                  const char *field_name, const char *value, char *text, size_t size) {
  text[0] = '\0';
  if (is_staff_id(field_name)) {
    size_t length = strlen(value);
    bool formed = length == 12;
    for (size_t i = 0; i < length && formed; ++i) formed = is_digit(value[i]) || value[i] == 'X';
    if (formed)
      snprintf(text, size,
               "this staff identifier has 12 characters: the 13th, its check character, is "
               "missing");
    return;
  }
  const char *list = meta ? rule_list(meta, rule) : nullptr;
  if (!list) return;
  const NearMiss near = find_near_miss(v, find_code_list(v, list), field_name, value);
  if (near.kind == NEAR_NONE) return;
  if (near.entry->text[0] != '\0')
    snprintf(text, size, "did you mean %s (%s)?", near.entry->code, near.entry->text);
  else
    snprintf(text, size, "did you mean %s?", near.entry->code);
}
