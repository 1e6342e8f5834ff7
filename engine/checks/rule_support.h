// What several handlers of both rule sets test, in one place, and the
// handler report that a failing rule fills (engine/checks/rule_support.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ascii.h"
#include "checks/checks.h"
#include "definition/definition.h"
#include "definition/options.h"
#include "input/fields.h"
#include "refdata/lists.h"

enum { RULE_MESSAGE_SIZE = 500 };

// The index of the field whose handler runs: validate_field sets it before
// the call. A handler takes no arguments and learns it through
// field_under_validation (rules.h); the checks are given it.
extern uint32_t validated_field;

// What the handler of the current field reports besides its rule number;
// validate_field reads it.
struct HandlerReport {
  uint32_t severity;                     // 0 on entry; set by rule_reported
  char rule_message[RULE_MESSAGE_SIZE];  // set by rule_reported
};
extern HandlerReport handler_report;

// True when the rule number was named with -j.
bool rule_ignored(uint32_t rule);
// Whether the country switch (-g1 to -g4) was given; several may be.
bool country_chosen(Country country);

// The severities a rule is reported with: an error, or a warning (which the
// report writes only from -w9 down).
enum { SEVERITY_ERROR = 99, SEVERITY_WARNING = 9 };

// Bookkeeping of a failing rule: false when the rule was named with -j (the
// handler goes on with its next rule); otherwise copies the message into
// handler_report.rule_message, sets the severity and returns true.
bool rule_reported(uint32_t rule, uint32_t severity, const char *message);

// The whole value of a field equals the literal (case-sensitive). Inline,
// so that the length of a literal is known where it is written and the
// comparison takes a few instructions.
inline bool field_is(uint32_t index, const char *text) {
  const FieldView v = field_view(index);
  const size_t n = strlen(text);
  return v.length == n && memcmp(v.value, text, n) == 0;
}
// A short list of codes that a rule names, written as literals where the
// rule is (code_list("01", "21")). Each code of up to seven characters is
// kept as one word: its characters, the first in the lowest byte, with its
// length in the top byte, so a value is compared with each code at once.
enum { CODE_LIST_SIZE = 24, CODE_LENGTH_MAX = 7 };
struct CodeList {
  uint32_t count;
  uint64_t code[CODE_LIST_SIZE];
};
constexpr uint64_t code_word(const char *text, uint32_t length) {
  uint64_t word = (uint64_t)length << 56;
  for (uint32_t k = 0; k < length; ++k) word |= (uint64_t)(unsigned char)text[k] << (8 * k);
  return word;
}
template <size_t... N>
constexpr CodeList code_list(const char (&...codes)[N]) {
  static_assert(sizeof...(N) <= CODE_LIST_SIZE, "too many codes for one list");
  static_assert(((N - 1 <= CODE_LENGTH_MAX) && ...), "a code is at most seven characters");
  CodeList list{};
  ((list.code[list.count++] = code_word(codes, (uint32_t)(N - 1))), ...);
  return list;
}
// The value equals one of the codes (inline, so that the codes of a list
// written where the rule is are known there).
inline bool field_is_one_of(uint32_t index, const CodeList &codes) {
  const FieldView v = field_view(index);
  if (v.length > CODE_LENGTH_MAX) return false;  // longer than every code
  const uint64_t word = value_word(v.value, v.length) | (uint64_t)v.length << 56;
  for (uint32_t i = 0; i < codes.count; ++i)
    if (codes.code[i] == word) return true;
  return false;
}
// The value is in the list.
inline bool field_in_list(uint32_t index, const ValidEntryList *list) {
  const FieldView v = field_view(index);
  if (list->index && v.length <= 8)
    return entry_index_contains_word(list->index, value_word(v.value, v.length), v.length);
  return list_contains_view(list, v.value, v.length);
}
// The value is in the field's own valid-entry list.
inline bool field_in_own_list(uint32_t index) {
  return field_in_list(index, &record_definition->fields[index].valid_entries);
}
// Character k (1-based) of a field's value; '\0' beyond the value's end.
char field_char(uint32_t index, uint32_t k);
// The numeric value compared as an unsigned 32-bit number.
uint32_t field_unsigned(uint32_t index);

// The country flags of -g<n> (several may be set, none by default) name an
// institution outside Wales.
inline bool english_scottish_or_northern_irish(void) {
  return country_chosen(COUNTRY_ENGLAND) || country_chosen(COUNTRY_SCOTLAND) ||
         country_chosen(COUNTRY_NORTHERN_IRELAND);
}

// Staff identifier parts, shared by both record types.
bool staff_id_start_ok(uint32_t index);        // chars 1-2 digits or "XX"
bool staff_id_institution_ok(uint32_t index);  // chars 3-6
bool staff_id_serial_ok(uint32_t index);       // chars 7-12 digits
