// The field access: the values of the current line's fields by index, as
// the handlers read them, and the line context that holds them while the
// run driver validates the line (engine/input/fields.cpp).
#pragma once

#include <cstdint>

#include "definition/definition.h"
#include "input/split.h"

// Index of the first field of the definition (the running program's) named
// exactly so; 0 when none is.
uint32_t find_field(const RecordDefinition *definition, const char *name);
inline uint32_t find_field(const char *name) {
  return find_field(record_definition, name);
}
// A field's value with its length (the value ends at its first NUL).
struct FieldView {
  const char *value;
  uint32_t length;
};

enum { HELD_FIELDS = 64 };

struct DateParts {
  int32_t year;
  int32_t month;
  int32_t day;
};

// What parse_date finds in one value text (engine/checks/dates.cpp). The
// text is its key, compared whole: characters 1-8 as one word, 9-10 with
// the length in the other.
struct DateMemo {
  uint64_t key[2];  // 0 for no text (a date form has 8 to 10 characters)
  bool matched;     // one of the date patterns matches
  bool ymd;         // the text is eight digits (the pattern "nnnnnnnn")
  bool valid;
  DateParts parts;
  char text[11];  // the date text of a valid date, as format_date writes it
  int32_t day;    // day_number of a valid date
};

// The line the run driver holds while it validates its fields, with every
// cache that lives for that line alone. field_values_hold fills the values
// and resets the caches (their known bits); field_values_release empties
// it. While no line is held (count 0) nothing is cached for a line.
struct LineContext {
  uint64_t serial;  // a number of the held line's own (no two holds share one); 0: none
  uint32_t count;   // fields held
  // The line the values are read from (field_values_line), held or not.
  const char *line;
  uint32_t line_length;
  bool fixed_length;  // the fields are fixed-length, else separated
  // Each value lies in the line or in its field's own buffer.
  FieldView field[HELD_FIELDS];
  // Bit i: number[i] (field_number) or date[i] (the date of field i) was
  // worked out from this line's value.
  uint64_t numbers_known;
  uint64_t dates_known;
  int32_t number[HELD_FIELDS];
  // The last text each field's date was worked out from, kept across lines
  // too: a field's value repeats from line to line and its key says whether
  // it did. dates_known spares the key comparison within a line.
  DateMemo date[HELD_FIELDS];
  // Yes/no facts that a rule set works out about the line (line_fact).
  uint32_t facts_known;
  uint32_t facts;
};
extern LineContext line_context;

// Names the line that the field access reads: line (in a buffer of
// LINE_BUFFER_SIZE bytes and LINE_PAD NUL bytes after them, NUL after its
// text), its length, and whether its fields are fixed-length (else
// separated). The run driver names each line after its split, before it
// holds it; the values read without a hold come from the line named last.
void field_values_line(const char *line, uint32_t length, bool fixed_length);

// The run driver holds the current line while it validates its fields: the
// line and the field starts do not change in between, so every field's
// value is taken once at the hold and kept until the release. ends, when
// given, are those the split (or the count of full fields) of this very
// line found; without them every value is measured.
void field_values_hold(const FieldEnds *ends = nullptr);
void field_values_release(void);

// While a line is held, a number of its own (no two holds share one); 0
// otherwise.
inline uint64_t held_line_serial(void) {
  return line_context.serial;
}

// A yes/no fact about the held line (fact 0 to 31, numbered by the rule
// set) is worked out once per line by work_out; with no line held, at every
// call.
inline bool line_fact(uint32_t fact, bool (*work_out)(void)) {
  const uint32_t bit = 1u << fact;
  if (line_context.facts_known & bit) return (line_context.facts & bit) != 0;
  const bool yes = work_out();
  if (line_context.count != 0) {
    line_context.facts_known |= bit;
    line_context.facts = yes ? line_context.facts | bit : line_context.facts & ~bit;
  }
  return yes;
}

// The value as field_value gives it when no line is held.
FieldView field_view_unheld(uint32_t index);

inline FieldView field_view(uint32_t index) {
  if (index < line_context.count) return line_context.field[index];
  return field_view_unheld(index);
}

// Values come back in buffers (or in the line itself) that the next call of
// the same operation may overwrite (field_text and field_number share one).
inline const char *field_value(uint32_t index) {
  return field_view(index).value;
}
const char *field_text(uint32_t index);
int32_t field_number(uint32_t index);
const char *field_substring(uint32_t index, uint32_t offset, uint32_t count);
int32_t default_applies(int32_t flag);
