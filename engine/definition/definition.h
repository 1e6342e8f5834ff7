// The definition types: what a rule set fills to describe its record type
// (its layout of FLD rows, its RuleEntry table and the RecordDefinition that
// binds them) and what every layer of the engine reads the record type by.
#pragma once

#include <cstdint>

// Validates the current field (the one validate_field was called for). Sets
// handler_report.severity (0 on entry) and, on failure, handler_report.rule_message;
// returns the first failing rule number that is not ignored, or 0.
typedef uint32_t (*FieldHandler)(void);

// Batch output consults it for records whose identifier's third character is
// not '0': called with 0, a result of 0 masks the field.
typedef int32_t (*VariantPredicate)(int32_t flag);

// Lookup index kept beside a loaded list (engine/refdata); null until built.
struct EntryIndex;

// A growable list of code texts, in the order they were added. The texts
// belong to the string store; the array belongs to the list.
struct ValidEntryList {
  uint32_t count;
  uint32_t capacity;
  const char **entries;
  EntryIndex *index;  // built once after loading; null means a linear scan
};

// One entry of a record layout table.
struct FLD {
  uint32_t number;       // 1-based field number
  char name[16];         // "RECID", "STAFFID", ...
  uint32_t output_kind;  // 0/1 text, 3 date (batch output), 2 none
  uint32_t length;       // width in a fixed-length line
  uint32_t start;        // position in the current line
  uint32_t released;     // 0: masked in batch output under -g5
  FieldHandler handler;
  VariantPredicate applies_to_variant;
  ValidEntryList valid_entries;  // filled from the valid-entries file
  uint32_t skip;                 // named by -i
};

// One row of a record's rule table. Only severity and count change.
struct RuleEntry {
  uint32_t field;     // 1-based number of the field that reports the rule
  uint32_t rule;      // rule number
  uint32_t severity;  // 99 error, 1..9 warning; last severity reported
  uint32_t count;     // failures in this run
};

struct RecordDefinition {
  const char *record_code;  // "57026": also the stem of the file names
  uint32_t record_number;   // 26
  uint32_t field_count;     // N
  FLD *fields;              // N entries in record order
  uint32_t rule_count;
  RuleEntry *rules;
  uint32_t staff_id_field;  // index of STAFFID
  const char *rules_version;
  const char *date_written;
  // What the reports show of this record type: the field whose text fills
  // the Contract ID column of the batch detail lines and the full-text
  // layouts (NO_FIELD: the layouts have no such column), and whether the
  // two trailing columns carry INSTID's text (otherwise four spaces each).
  uint32_t contract_id_field;
  bool institution_columns;
  // Optional: validates every field of the current line in field order, as
  // validate_fields does, with each handler of direct_handlers called by
  // name, so that the build can inline them; validate_fields takes it only
  // while every field is validated and each row holds that handler.
  void (*validate_directly)(uint32_t line_number);
  const FieldHandler *direct_handlers;
};

enum : uint32_t { NO_FIELD = UINT32_MAX };

// The definition of the running program (set by run_program, or by tests).
extern const RecordDefinition *record_definition;

// Field 0 is RECID and field 1 INSTID in every record type.
enum { FIELD_RECID = 0, FIELD_INSTID = 1 };
