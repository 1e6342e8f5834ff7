// What the summary explains beyond the report itself: the codes a list rule
// allows (from the valid-entries file beside the report; the rule metadata
// file says which rules check a list), the allowed code a failing value was
// most likely meant to be, and the damage an export does to a whole file (a
// header row, codes that lost their leading zeros, dates in another form, a
// byte-order mark, tabs, the wrong program or country).
//
// All of it is held in fixed tables filled once, so that nothing grows with
// the length of the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "summary.h"

// The valid-entries file: one code a line, "FIELD,CODE,DESCRIPTION", the
// columns in double quotes or not. Its entries are kept sorted by field and
// code, each field's codes one run of the table. A code longer than any
// field is passed over, as no value could be it.
constexpr int VALID_ENTRIES_MAX = 4096;  // the shipped files hold about 500 and 650
constexpr size_t CODE_MAX = 20;          // the longest field of either record
constexpr size_t CODE_TEXT_MAX = 120;
constexpr int CODE_LISTS_MAX = 64;

struct ValidEntry {
  char list[FIELD_NAME_MAX + 1];
  char code[CODE_MAX + 1];
  char text[CODE_TEXT_MAX + 1];
};

struct EntryList {
  char name[FIELD_NAME_MAX + 1];
  int first;  // index of its first entry
  int count;
};

struct ValidEntries {
  bool present;
  int count;
  int list_count;
  ValidEntry entries[VALID_ENTRIES_MAX];
  EntryList lists[CODE_LISTS_MAX];
};

// Reads the open valid-entries file; false when it could not be read or
// holds more entries or lists than the tables keep (what was read stays).
bool read_valid_entries(FILE *file, ValidEntries *entries);
// The codes of the list of that name, or null.
const EntryList *find_code_list(const ValidEntries *entries, const char *name);
// The entry of the list whose code is exactly the text, or null.
const ValidEntry *find_code(const ValidEntries *entries, const EntryList *list, const char *code);

// The allowed code a failing value was most likely meant to be. Leading
// zeros lost, blanks around the value and another letter case count as the
// same code; failing that, one character changed, added or left out. Only a
// code that is the one nearest is named: two at the same distance name none.
enum NearMissKind { NEAR_NONE, NEAR_SAME_CODE, NEAR_ONE_EDIT };

struct NearMiss {
  NearMissKind kind;
  const ValidEntry *entry;
};

// For a value of the named field checked against the list. A staff
// identifier's check character is never guessed: it is there to catch a
// mistyped digit, and a guess would hide the typo.
NearMiss find_near_miss(const ValidEntries *entries, const EntryList *list, const char *field_name,
                        const char *value);

// What the page and the JSON say about one failing value, "" when nothing:
// "did you mean 0144 (Institution 0144)?" or the missing check character of
// a 12-character staff identifier.
void value_advice(const ValidEntries *entries, const RuleMeta *meta, uint32_t rule,
                  const char *field_name, const char *value, char *text, size_t size);

// Damage of the whole file. The scan sees every failure line and every
// structure error as the report is read.
enum DamageKind {
  DAMAGE_HEADER_ROW,
  DAMAGE_LEADING_ZEROS,
  DAMAGE_DATE_FORM,
  DAMAGE_BYTE_ORDER_MARK,
  DAMAGE_TABS,
  DAMAGE_SAME_RULES,
  DAMAGE_KINDS
};

constexpr size_t DAMAGE_TEXT_MAX = 600;
constexpr int SAME_RULES_MAX = 8;  // the rules a finding names

struct DamageFinding {
  DamageKind kind;
  const char *id;  // "header-row", "leading-zeros", ...
  unsigned long records;
  char text[DAMAGE_TEXT_MAX + 1];
};

struct DamageScan {
  const ValidEntries *entries;  // may be empty
  const RuleMeta *meta;         // may be empty
  unsigned long header_names;   // line 1 values that are their field's name
  char header_example[FIELD_NAME_MAX * 3 + 8];
  unsigned long counted_line[DAMAGE_KINDS];  // the last line counted for each kind
  unsigned long records[DAMAGE_KINDS];
  char example_field[DAMAGE_KINDS][FIELD_NAME_MAX + 1];
  char example_value[DAMAGE_KINDS][VALUE_MAX + 1];
  char example_fix[DAMAGE_KINDS][CODE_MAX + 1];
  // Per rule: how many records failed it (a rule counts once a record).
  int rule_count;
  uint32_t rule[RULES_MAX];
  unsigned long rule_records[RULES_MAX];
  unsigned long rule_last_line[RULES_MAX];
  char rule_field[RULES_MAX][FIELD_NAME_MAX + 1];
  int finding_count;
  DamageFinding findings[DAMAGE_KINDS];
};

// Starts a scan that will use the valid entries and the metadata.
void damage_start(DamageScan *scan, const ValidEntries *entries, const RuleMeta *meta);
void damage_failure(DamageScan *scan, unsigned long line, uint32_t rule, const char *field_name,
                    const char *value);
void damage_failure_row(DamageScan *scan, const FailureRow &row);
void damage_structure_error(DamageScan *scan, unsigned long line, const char *message);
// Ends the scan: the findings, in the order of DamageKind. records is the
// run's number of records, 0 when unknown.
void damage_finish(DamageScan *scan, unsigned long records);
