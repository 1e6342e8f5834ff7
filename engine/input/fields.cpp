// Field access: values of the current line's fields by index.
#include <cstdlib>
#include <cstring>

#include "engine.h"

const RecordDefinition *record_definition;

enum { VALUE_BUFFER_SIZE = 1024 };

// Copies at most limit characters from the line at position start, ending
// early at a NUL; always terminates. limit must be below VALUE_BUFFER_SIZE.
static const char *copy_from_line(char *buffer, uint32_t start, uint32_t limit) {
  uint32_t n = 0;
  if (start < LINE_BUFFER_SIZE) {
    const char *from = run_state.line + start;
    uint32_t room = LINE_BUFFER_SIZE - start;
    if (limit > room) limit = room;
    while (n < limit && from[n] != '\0') {
      buffer[n] = from[n];
      ++n;
    }
  }
  buffer[n] = '\0';
  return buffer;
}

static uint32_t bounded_length(uint32_t length) {
  return length < VALUE_BUFFER_SIZE ? length : VALUE_BUFFER_SIZE - 1;
}

uint32_t find_field(const char *name) {
  for (uint32_t i = 0; i < record_definition->field_count; ++i)
    if (strcmp(record_definition->fields[i].name, name) == 0) return i;
  return 0;
}

const char *field_value(uint32_t index) {
  static char buffer[VALUE_BUFFER_SIZE];
  const FLD *field = &record_definition->fields[index];
  uint32_t limit = run_options.input_type == INPUT_FIXED ? bounded_length(field->length)
                                                         : VALUE_BUFFER_SIZE - 1;
  return copy_from_line(buffer, field->start, limit);
}

// field_text and field_number share this buffer.
static char text_buffer[VALUE_BUFFER_SIZE];

const char *field_text(uint32_t index) {
  const FLD *field = &record_definition->fields[index];
  return copy_from_line(text_buffer, field->start, bounded_length(field->length));
}

int32_t field_number(uint32_t index) { return (int32_t)atol(field_text(index)); }

const char *field_substring(uint32_t index, uint32_t offset, uint32_t count) {
  static char buffer[VALUE_BUFFER_SIZE];
  uint64_t start = (uint64_t)record_definition->fields[index].start + offset;
  if (start >= LINE_BUFFER_SIZE) start = LINE_BUFFER_SIZE;  // past the line: empty
  return copy_from_line(buffer, (uint32_t)start, bounded_length(count));
}

int32_t default_applies(int32_t flag) { return flag == 0 ? 1 : 0; }
