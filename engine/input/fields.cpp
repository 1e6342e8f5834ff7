// Field access: values of the current line's fields by index.
#include "input/fields.h"

#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "base/numbers.h"
#include "definition/definition.h"
#include "input/chunks.h"
#include "input/line.h"
#include "input/split.h"

enum { VALUE_BUFFER_SIZE = 1024 };

// The text of at most limit characters at line position start, ending
// early at a NUL, copied into buffer and terminated. The copy takes all
// the characters up to the limit: a NUL among them ends the text just the
// same. limit must be below VALUE_BUFFER_SIZE.
static const char *copy_line_text(char *buffer, uint32_t start, uint32_t limit) {
  if (start >= LINE_BUFFER_SIZE) {
    buffer[0] = '\0';
    return buffer;
  }
  const uint32_t room = LINE_BUFFER_SIZE - start;
  if (limit > room) limit = room;
  memcpy(buffer, line_context.line + start, limit);
  buffer[limit] = '\0';
  return buffer;
}

static uint32_t bounded_length(uint32_t length) {
  return length < VALUE_BUFFER_SIZE ? length : VALUE_BUFFER_SIZE - 1;
}

uint32_t find_field(const RecordDefinition *definition, const char *name) {
  for (uint32_t i = 0; i < definition->field_count; ++i)
    if (strcmp(definition->fields[i].name, name) == 0) return i;
  return 0;
}

// While the run driver holds the line (field_values_hold), every field's
// value is taken once, with its length, and read from line_context: the rules
// read the same few fields many times per line. A held value lies in the
// line or in its field's own buffer, so it stays valid until the line is
// released. Each hold has a number of its own (64 bits: it never comes
// round again).
// Before the first line is named there is none: every value is empty.
static const char no_line[LINE_BUFFER_SIZE + LINE_PAD] = {};
LineContext line_context = {0, 0, no_line, 0, false, {}, 0, 0, {}, {}, 0, 0};
static uint64_t hold_count;
static char held_copy[HELD_FIELDS][VALUE_BUFFER_SIZE];

// A field's value read from the line without the hold, with its length: a
// fixed-length value is copied into buffer; a separated value ends at the
// first NUL after its start and is read in place when the line's own end
// lies within the limit (that NUL then comes no later than the end), else
// copied.
static FieldView read_value(uint32_t index, char *buffer) {
  const FLD *field = &record_definition->fields[index];
  const char *const line = line_context.line;
  const uint32_t start = field->start, end = line_context.line_length;
  const char *value;
  if (line_context.fixed_length)
    value = copy_line_text(buffer, start, bounded_length(field->length));
  else if (start <= end && end < LINE_BUFFER_SIZE && end - start < VALUE_BUFFER_SIZE - 1 &&
           line[end] == '\0')
    value = line + start;
  else
    value = copy_line_text(buffer, start, VALUE_BUFFER_SIZE - 1);
  return FieldView{value, text_length(value)};
}

// Where the NULs of the line are, from its start to its end (bit k of
// word w for character 64 w + k), so that each value's length is found
// without reading its characters.
enum { NUL_WORDS = LINE_BUFFER_SIZE / 64 };
static uint64_t nul_map[NUL_WORDS];

// Fills nul_map up to the word that holds position end (a NUL).
static void map_nuls(uint32_t end) {
  for (uint32_t w = 0; w <= end / 64; ++w) nul_map[w] = chunk_nul_bits(line_context.line + 64 * w);
}

// The first NUL at or after start; one is known to lie at or before the
// mapped end.
static uint32_t next_nul(uint32_t start) {
  uint32_t w = start / 64;
  uint64_t bits = nul_map[w] & (~0ull << (start % 64));
  while (bits == 0) bits = nul_map[++w];
  return 64 * w + (uint32_t)__builtin_ctzll(bits);
}

// When the line ends in a NUL within the buffer, the values that start
// within the line are measured with the map. A separated value is read in
// place when it would be read no further than the line's end; a fixed-length
// value ends at the first NUL or after its length, within the line either
// way, and is read in place when a NUL follows it, else copied into its
// field's own buffer.
static void hold_separated_values(uint32_t count, uint32_t end, const FieldEnds *ends) {
  const FLD *const fields = record_definition->fields;
  const char *const line = line_context.line;
  uint32_t i = 0;
  // The fields that the comma split ended before the line's first quote,
  // each with its end (a NUL before the line's end).
  uint32_t ended = ends ? ends->count : 0;
  if (ended > count) ended = count;
  FieldView *const held = line_context.field;
  // All of them at once, the usual case: then none may be too long, and
  // none is when the line itself is shorter (each ends within the line).
  bool too_long = false;
  if (end < VALUE_BUFFER_SIZE - 1) {
    for (uint32_t k = 0; k < ended; ++k) {
      const uint32_t start = fields[k].start;
      held[k] = FieldView{line + start, ends->end[k] - start};
    }
  } else {
    for (uint32_t k = 0; k < ended; ++k) {
      const uint32_t start = fields[k].start, length = ends->end[k] - start;
      too_long |= length >= VALUE_BUFFER_SIZE - 1;
      held[k] = FieldView{line + start, length};
    }
  }
  if (!too_long) {
    i = ended;
  } else {
    while (i < ended && ends->end[i] - fields[i].start < VALUE_BUFFER_SIZE - 1) ++i;
  }
  if (i < count) map_nuls(end);
  for (; i < count; ++i) {
    const uint32_t start = fields[i].start;
    if (start <= end && end - start < VALUE_BUFFER_SIZE - 1)
      line_context.field[i] = FieldView{line + start, next_nul(start) - start};
    else
      line_context.field[i] = read_value(i, held_copy[i]);
  }
}

// The values of the fields that the count of full fields ended, each with
// a NUL after it: field k of the line at its start plus k, so that each has
// a byte to spare after it. The count records ends only for fields in order
// and apart that the line holds whole, so a value's NUL lies before the next
// value's start, and each start at or before the line's end. When the line
// leaves a block of 32 characters after its end, a field at most 32 wide
// (or, after a wider one, a value shorter than 32) is copied as one block,
// which the next field's copy then overwrites (this buffer holds 32 after
// the last value).
enum { SPREAD_BLOCK = 32 };
static char spread_values[LINE_BUFFER_SIZE + HELD_FIELDS + SPREAD_BLOCK];

static void hold_fixed_ended(uint32_t ended, const uint32_t *end, uint32_t line_end) {
  const FLD *const fields = record_definition->fields;
  const char *const line = line_context.line;
  FieldView *const held = line_context.field;
  uint32_t i = 0;
  if (line_end + SPREAD_BLOCK <= LINE_BUFFER_SIZE) {
    for (; i < ended && fields[i].length <= SPREAD_BLOCK; ++i) {
      const uint32_t start = fields[i].start, length = end[i] - start;
      char *const copy = spread_values + start + i;
      memcpy(copy, line + start, SPREAD_BLOCK);
      copy[length] = '\0';
      held[i] = FieldView{copy, length};
    }
  }
  for (; i < ended; ++i) {
    const uint32_t start = fields[i].start, length = bounded_length(end[i] - start);
    char *const copy = spread_values + start + i;
    if (length < SPREAD_BLOCK && line_end + SPREAD_BLOCK <= LINE_BUFFER_SIZE)
      memcpy(copy, line + start, SPREAD_BLOCK);
    else
      memcpy(copy, line + start, length);
    copy[length] = '\0';
    held[i] = FieldView{copy, length};
  }
}

// The fields that the count of full fields ended (a line without a NUL of
// its own) end there; every other field at the first NUL of the map.
static void hold_fixed_values(uint32_t count, uint32_t end, const FieldEnds *ends) {
  const FLD *const fields = record_definition->fields;
  const char *const line = line_context.line;
  uint32_t ended = ends ? ends->count : 0;
  if (ended > count) ended = count;
  if (ended < count) map_nuls(end);
  if (ended) hold_fixed_ended(ended, ends->end, end);
  for (uint32_t i = ended; i < count; ++i) {
    const uint32_t start = fields[i].start;
    if (start > end) {
      line_context.field[i] = read_value(i, held_copy[i]);
      continue;
    }
    const uint32_t limit = bounded_length(fields[i].length);
    uint32_t length = next_nul(start) - start;
    if (length > limit) length = limit;
    const char *value = line + start;
    if (line[start + length] != '\0') {
      // A short value is copied as one block of sixteen characters (the
      // line and the copy both have room for them), then ended.
      char *copy = held_copy[i];
      if (length < 16 && start + 16 <= LINE_BUFFER_SIZE)
        memcpy(copy, value, 16);
      else
        memcpy(copy, value, length);
      copy[length] = '\0';
      value = copy;
    }
    line_context.field[i] = FieldView{value, length};
  }
}

void field_values_line(const char *line, uint32_t length, bool fixed_length) {
  line_context.line = line;
  line_context.line_length = length;
  line_context.fixed_length = fixed_length;
}

void field_values_hold(const FieldEnds *ends) {
  line_context.serial = ++hold_count;
  // Nothing cached is of this line yet.
  line_context.numbers_known = 0;
  line_context.dates_known = 0;
  line_context.facts_known = 0;
  const uint32_t field_count = record_definition->field_count;
  const uint32_t count = field_count < (uint32_t)HELD_FIELDS ? field_count : (uint32_t)HELD_FIELDS;
  line_context.count = count;
  const uint32_t end = line_context.line_length;
  if (end >= LINE_BUFFER_SIZE || line_context.line[end] != '\0') {
    for (uint32_t i = 0; i < count; ++i) line_context.field[i] = read_value(i, held_copy[i]);
    return;
  }
  if (line_context.fixed_length) {
    hold_fixed_values(count, end, ends);
  } else {
    hold_separated_values(count, end, ends);
  }
}

void field_values_release(void) {
  line_context.serial = 0;
  line_context.count = 0;
  line_context.numbers_known = 0;
  line_context.dates_known = 0;
  line_context.facts_known = 0;
}

FieldView field_view_unheld(uint32_t index) {
  static char buffer[VALUE_BUFFER_SIZE];
  return read_value(index, buffer);
}

// field_text and field_number share this buffer.
static char text_buffer[VALUE_BUFFER_SIZE];

// A held value no longer than the field's declared length is its text.
const char *field_text(uint32_t index) {
  const FLD *field = &record_definition->fields[index];
  const uint32_t limit = bounded_length(field->length);
  if (index < line_context.count && line_context.field[index].length <= limit)
    return line_context.field[index].value;
  return copy_line_text(text_buffer, field->start, limit);
}

// The number of the first chars characters of text (the field's text), as
// a 64-bit atol reads it, in its low 32 bits. Plain digits after an optional
// sign, the usual case, are read here; leading blanks and numbers too long
// for 18 digits go to decimal_number, which then also decides what an
// overflow gives.
static int32_t number_of(uint32_t index, const char *text, uint32_t chars) {
  // Eight digits (a date) are read as one word.
  if (chars == 8) {
    uint64_t word = load_word(text);
    const uint64_t high = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
    // A digit is 0x30 to 0x39: its high half stays 3 when 6 is added.
    if ((word & high) == threes && ((word + 0x0606060606060606ull) & high) == threes) {
      word -= threes;
      word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFull;
      word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFull;
      word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFull;
      return (int32_t)word;
    }
  }
  // One to nine digits, the usual number, fit in 32 bits as they stand.
  if (chars > 0 && chars <= 9) {
    uint32_t number = 0, n = 0;
    for (; n < chars; ++n) {
      const uint32_t digit = (uint32_t)(unsigned char)text[n] - '0';
      if (digit > 9) break;
      number = number * 10 + digit;
    }
    if (n == chars) return (int32_t)number;
  }
  uint32_t k = 0;
  const bool negative = chars > 0 && text[0] == '-';
  if (chars > 0 && (text[0] == '+' || text[0] == '-')) ++k;
  int64_t number = 0;
  int digits = 0;
  for (; k < chars && ascii_digit(text[k]); ++k, ++digits) {
    if (digits == 18) return (int32_t)decimal_number(field_text(index));
    number = number * 10 + (text[k] - '0');
  }
  if (k == 0 && chars > 0 && ascii_space(text[0]))
    return (int32_t)decimal_number(field_text(index));
  return (int32_t)(negative ? -number : number);
}

// A held field's number is read once per line. Its text is the first
// (declared length) characters of its value.
int32_t field_number(uint32_t index) {
  if (index < line_context.count) {
    const uint64_t bit = 1ull << index;
    if (!(line_context.numbers_known & bit)) {
      const FieldView v = line_context.field[index];
      const uint32_t limit = bounded_length(record_definition->fields[index].length);
      line_context.number[index] = number_of(index, v.value, v.length < limit ? v.length : limit);
      line_context.numbers_known |= bit;
    }
    return line_context.number[index];
  }
  const char *text = field_text(index);
  return number_of(index, text, text_length(text));
}

const char *field_substring(uint32_t index, uint32_t offset, uint32_t count) {
  static char buffer[VALUE_BUFFER_SIZE];
  uint64_t start = (uint64_t)record_definition->fields[index].start + offset;
  if (start >= LINE_BUFFER_SIZE) start = LINE_BUFFER_SIZE;  // past the line: empty
  return copy_line_text(buffer, (uint32_t)start, bounded_length(count));
}

int32_t default_applies(int32_t flag) {
  return flag == 0 ? 1 : 0;
}
