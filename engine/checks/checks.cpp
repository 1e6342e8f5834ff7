// Generic field checks: predicates on field values that the rule sets turn
// into rule failures. None of them allocates, reports or counts anything.
#include "checks/checks.h"

#include <cstring>

#include "base/ascii.h"
#include "definition/definition.h"
#include "input/fields.h"
#include "refdata/lists.h"

bool numeric_in_range(uint32_t index, uint32_t low, uint32_t high) {
  const FieldView v = field_view(index);
  const char *value = v.value;
  const size_t length = v.length;
  if (length == 0 || length != record_definition->fields[index].length) return false;
  // Every character must be a digit. The declared lengths in use keep the
  // number within 32 bits; a longer number saturates above every bound
  // instead of wrapping.
  uint64_t number = 0;
  for (size_t k = 0; k < length; ++k) {
    const uint32_t digit = (uint32_t)(unsigned char)value[k] - '0';
    if (digit > 9) return false;
    if (number <= UINT32_MAX) number = number * 10 + digit;
  }
  return number >= low && number <= high;
}

bool list_contains(const ValidEntryList *list, const char *text) {
  return list_contains_view(list, text, text_length(text));
}

bool list_scan(const ValidEntryList *list, const char *text) {
  // Equality over the longer of the two texts: exact and case-sensitive.
  for (uint32_t i = 0; i < list->count; ++i)
    if (strcmp(list->entries[i], text) == 0) return true;
  return false;
}

bool field_printable_up_to(uint32_t index, uint32_t maximum) {
  const FieldView v = field_view(index);
  const char *value = v.value;
  const size_t length = v.length;
  if (length == 0 || length > maximum) return false;
  for (size_t k = 0; k < length; ++k)
    if (!ascii_printable(value[k])) return false;
  return true;
}

bool field_decimal_percentage(uint32_t index, uint32_t minimum_tenths) {
  const char *v = field_value(index);
  // Five characters: the tests stop at the NUL of a shorter value.
  if (!ascii_digit(v[0]) || !ascii_digit(v[1]) || !ascii_digit(v[2]) || v[3] != '.' ||
      !ascii_digit(v[4]) || v[5] != '\0')
    return false;
  uint32_t tenths = 10 * (100 * (v[0] - '0') + 10 * (v[1] - '0') + (v[2] - '0')) + (v[4] - '0');
  return tenths >= minimum_tenths && tenths <= 1000;
}

enum { IDENTIFIER_LENGTH = 13 };

// Whether each of the word's eight characters is a digit: a digit is 0x30
// to 0x39, whose high half stays 3 when 6 is added.
static bool eight_digits(uint64_t word) {
  const uint64_t high = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
  return (word & high) == threes && ((word + 0x0606060606060606ull) & high) == threes;
}

bool field_identifier_check_digit(uint32_t index) {
  const uint32_t length = record_definition->fields[index].length;
  // The weights cover the staff identifier's 13 characters only; a field
  // declared with another length is not a staff identifier and never passes.
  if (length != IDENTIFIER_LENGTH) return false;
  // Digits only, but for an X as the first or second character (which adds
  // nothing to the sum), and exactly 13 of them. The characters are read as
  // two words, 1-8 and 6-13, so all 14 must lie in the text's buffer: a held
  // value of at most 13 characters is the text and is read only when it has
  // 13; any other text is a copy of at most 13 in a buffer of 1,024.
  const char *text;
  if (index < line_context.count && line_context.field[index].length <= IDENTIFIER_LENGTH) {
    if (line_context.field[index].length != IDENTIFIER_LENGTH) return false;
    text = line_context.field[index].value;
  } else {
    text = field_text(index);
  }
  if (text[IDENTIFIER_LENGTH] != '\0') return false;
  const uint64_t threes = 0x3030303030303030ull, lanes = 0x00FF00FF00FF00FFull;
  uint64_t first = load_word(text);
  const uint64_t last = load_word(text + 5);
  // An X as character 1 or 2 counts as the digit 0.
  const uint64_t x = (text[0] == 'X' ? 0xFFull : 0) | (text[1] == 'X' ? 0xFF00ull : 0);
  first = (first & ~x) | (threes & x);
  if (!eight_digits(first) || !eight_digits(last)) return false;
  // The weights 1, 3, 7, 9 repeat from character 1 on. A product with the
  // weights in 16-bit lanes sums the digits of alternate characters, each
  // times its weight, into its top lane (no lane passes 4 x 81).
  const uint64_t d = first - threes, e = (last - threes) >> 24;
  const uint64_t sum = ((d & lanes) * 0x0001000700010007ull >> 48) +
                       ((d >> 8 & lanes) * 0x0003000900030009ull >> 48) +
                       ((e & 0x00FF00FFull) * 0x00010007ull >> 16 & 0xFFFF) +
                       ((e >> 8 & 0x00FF00FFull) * 0x00030009ull >> 16 & 0xFFFF);
  const uint32_t check = (uint32_t)(e >> 32 & 0xFF);
  const uint32_t remainder = (uint32_t)(sum % 10);
  const uint32_t expected = remainder == 0 ? 0 : 10 - remainder;
  return check == expected;
}

// The classes a character belongs to, and those a pattern element accepts.
enum : uint8_t { CLASS_DIGIT = 1, CLASS_LETTER = 2, CLASS_SPACE = 4 };
struct ClassTable {
  uint8_t of[256];
};

static constexpr ClassTable build_character_classes() {
  ClassTable t{};
  for (int c = 0; c < 256; ++c)
    t.of[c] = (uint8_t)((ascii_digit((char)c) ? CLASS_DIGIT : 0) |
                        (ascii_letter((char)c) ? CLASS_LETTER : 0) |
                        (ascii_space((char)c) ? CLASS_SPACE : 0));
  return t;
}

static constexpr ClassTable build_element_classes() {
  ClassTable t{};  // every other element, the pattern's end too, accepts nothing
  t.of[(unsigned char)'n'] = CLASS_DIGIT;
  t.of[(unsigned char)'C'] = CLASS_LETTER;
  t.of[(unsigned char)'A'] = CLASS_LETTER | CLASS_DIGIT;
  t.of[(unsigned char)'w'] = CLASS_SPACE;
  return t;
}

static constexpr ClassTable character_classes = build_character_classes();
static constexpr ClassTable element_classes = build_element_classes();

// Pattern elements: n a digit, C a letter, A a letter or digit, w white
// space, ?x the character x (an element cut short by the end matches
// nothing). The value matches when the pattern has as many characters as
// the value has, plus one for each '?' in it, and each value character
// matches the next element. Both are settled in one pass: the elements are
// matched first, then the rest of the pattern is counted.
static bool matches_with_literals(const char *pattern, const char *value) {
  const char *p = pattern;
  size_t escapes = 0, value_length = 0;
  for (; value[value_length] != '\0'; ++value_length) {
    const unsigned char c = (unsigned char)value[value_length];
    const unsigned char kind = (unsigned char)*p;
    if (kind == '?') {
      escapes += p[1] == '?' ? 2 : 1;
      if (p[1] == '\0' || (unsigned char)p[1] != c) return false;
      p += 2;
    } else {
      if ((character_classes.of[c] & element_classes.of[kind]) == 0) return false;
      ++p;
    }
  }
  size_t pattern_length = (size_t)(p - pattern);
  for (; *p; ++p, ++pattern_length)
    if (*p == '?') ++escapes;
  return pattern_length == value_length + escapes;
}

// Most patterns are classes only, matched character by character in step
// with the value. '?' accepts no class, so the first literal element stops
// that walk, and the pattern is matched again with its literals.
bool matches_pattern(const char *pattern, const char *value) {
  size_t k = 0;
  for (; value[k] != '\0'; ++k) {
    const unsigned char kind = (unsigned char)pattern[k];
    if ((character_classes.of[(unsigned char)value[k]] & element_classes.of[kind]) == 0)
      return kind == '?' && matches_with_literals(pattern, value);
  }
  // No literal before the value's end: what remains of the pattern must be
  // as long as its own '?' count.
  size_t rest = 0, escapes = 0;
  for (const char *p = pattern + k; *p; ++p, ++rest)
    if (*p == '?') ++escapes;
  return rest == escapes;
}

// institution_codes: each institution identifier plus 1000, "1001" twice,
// then 1002 to 1209 without 1005, 1093, 1130 and 1166, then "3001", and an
// empty row that ends the table.
enum { INSTITUTION_ROWS = 207 };
struct InstitutionTable {
  char rows[INSTITUTION_ROWS + 1][5];
};

static constexpr void put_code(char *row, uint32_t code) {
  for (int k = 3; k >= 0; --k, code /= 10) row[k] = (char)('0' + code % 10);
  row[4] = '\0';
}

static constexpr InstitutionTable build_institution_codes() {
  InstitutionTable table{};
  uint32_t n = 0;
  put_code(table.rows[n++], 1001);
  put_code(table.rows[n++], 1001);
  for (uint32_t code = 1002; code <= 1209; ++code)
    if (code != 1005 && code != 1093 && code != 1130 && code != 1166)
      put_code(table.rows[n++], code);
  put_code(table.rows[n++], 3001);
  return table;  // rows[207] stays empty
}

static constexpr InstitutionTable institution_codes = build_institution_codes();
static_assert(institution_codes.rows[INSTITUTION_ROWS - 1][0] == '3', "3001 is the last row");
static_assert(institution_codes.rows[INSTITUTION_ROWS][0] == '\0', "an empty row ends the table");

// Every row is four digits, so a text equals a row only when it is four
// digits too; which four-digit numbers are rows is read off the table once.
struct KnownCodes {
  bool known[10000];
};

static constexpr KnownCodes build_known_codes() {
  KnownCodes codes{};
  for (uint32_t i = 0; institution_codes.rows[i][0] != '\0'; ++i) {
    uint32_t number = 0;
    for (int k = 0; k < 4; ++k)
      number = number * 10 + (uint32_t)(institution_codes.rows[i][k] - '0');
    codes.known[number] = true;
  }
  return codes;
}

static constexpr KnownCodes known_codes = build_known_codes();

bool institution_code_known(const char *text) {
  uint32_t number = 0;
  for (int k = 0; k < 4; ++k) {
    if (!ascii_digit(text[k])) return false;
    number = number * 10 + (uint32_t)(text[k] - '0');
  }
  return text[4] == '\0' && known_codes.known[number];
}
