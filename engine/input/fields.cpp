// Field access: values of the current line's fields by index.
#include <cstdlib>
#include <cstring>

#include "engine.h"

const RecordDefinition *record_definition;

enum { VALUE_BUFFER_SIZE = 1024 };

// The value of at most limit characters at line position start, ending
// early at a NUL, copied into buffer and terminated. The copy takes all
// the characters up to the limit: a NUL among them ends the text just the
// same. limit must be below VALUE_BUFFER_SIZE.
static const char *value_at(char *buffer, uint32_t start, uint32_t limit) {
  if (start >= LINE_BUFFER_SIZE) {
    buffer[0] = '\0';
    return buffer;
  }
  const uint32_t room = LINE_BUFFER_SIZE - start;
  if (limit > room) limit = room;
  memcpy(buffer, run_state.line + start, limit);
  buffer[limit] = '\0';
  return buffer;
}

// A separated field's value ends at the first NUL after its start. When
// the line's own end lies within the limit, that NUL comes no later than
// the end: the value is read in place, without looking for it.
static const char *separated_value_at(char *buffer, uint32_t start, uint32_t limit) {
  const uint32_t end = run_state.line_length;
  if (start <= end && end < LINE_BUFFER_SIZE && end - start < limit && run_state.line[end] == '\0')
    return run_state.line + start;
  return value_at(buffer, start, limit);
}

static uint32_t bounded_length(uint32_t length) {
  return length < VALUE_BUFFER_SIZE ? length : VALUE_BUFFER_SIZE - 1;
}

uint32_t find_field(const char *name) {
  for (uint32_t i = 0; i < record_definition->field_count; ++i)
    if (strcmp(record_definition->fields[i].name, name) == 0) return i;
  return 0;
}

// While the run driver holds the line (field_values_hold), each field's
// value is taken once and kept: the rules read the same few fields many
// times per line. A kept value lies in the line or in its field's own
// buffer, so it stays valid until the line is released. Each hold has a
// number of its own (64 bits: it never comes round again).
enum { HELD_FIELDS = 64 };
struct HeldValues {
  uint64_t line;                   // counts the holds, never repeats; 0 when not holding
  uint64_t count;                  // holds so far
  uint64_t taken[HELD_FIELDS];     // the hold in which a field's value was taken
  const char *value[HELD_FIELDS];  // in the line, or in copy[i]
  char copy[HELD_FIELDS][VALUE_BUFFER_SIZE];
};
static HeldValues held;

void field_values_hold(void) {
  held.line = ++held.count;
}

void field_values_release(void) {
  held.line = 0;
}

uint64_t field_values_held_line(void) {
  return held.line;
}

static const char *value_of(char *buffer, uint32_t index) {
  const FLD *field = &record_definition->fields[index];
  if (run_options.input_type == INPUT_FIXED)
    return value_at(buffer, field->start, bounded_length(field->length));
  return separated_value_at(buffer, field->start, VALUE_BUFFER_SIZE - 1);
}

const char *field_value(uint32_t index) {
  static char buffer[VALUE_BUFFER_SIZE];
  if (held.line == 0 || index >= HELD_FIELDS) return value_of(buffer, index);
  if (held.taken[index] != held.line) {
    held.value[index] = value_of(held.copy[index], index);
    held.taken[index] = held.line;
  }
  return held.value[index];
}

// field_text and field_number share this buffer.
static char text_buffer[VALUE_BUFFER_SIZE];

const char *field_text(uint32_t index) {
  const FLD *field = &record_definition->fields[index];
  return value_at(text_buffer, field->start, bounded_length(field->length));
}

static bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atol's reading of the text. Plain digits after an optional sign, the
// usual case, are read here; leading blanks and numbers too long for 18
// digits go to atol itself, which then also decides what an overflow gives.
int32_t field_number(uint32_t index) {
  const char *text = field_text(index);
  const char *p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int64_t number = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 18) return (int32_t)atol(text);
    number = number * 10 + (*p - '0');
  }
  if (p == text && is_space(*p)) return (int32_t)atol(text);
  return (int32_t)(negative ? -number : number);
}

const char *field_substring(uint32_t index, uint32_t offset, uint32_t count) {
  static char buffer[VALUE_BUFFER_SIZE];
  uint64_t start = (uint64_t)record_definition->fields[index].start + offset;
  if (start >= LINE_BUFFER_SIZE) start = LINE_BUFFER_SIZE;  // past the line: empty
  return value_at(buffer, (uint32_t)start, bounded_length(count));
}

int32_t default_applies(int32_t flag) {
  return flag == 0 ? 1 : 0;
}
