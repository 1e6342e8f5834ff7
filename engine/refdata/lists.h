// The code lists that the rules look codes up in (the subject codes and the
// postcodes, beside each field's own valid entries), and the lookup index
// kept beside a loaded list (engine/refdata/entry_index.cpp).
#pragma once

#include <cstdint>

#include "definition/definition.h"

extern ValidEntryList klem_codes;
extern ValidEntryList postcodes;

// The lookup index of a loaded list (engine/refdata/entry_index.cpp): bit
// tables for the shapes most codes have, and an open-addressing hash table
// for every code.
//
// The bit tables answer exactly for a value of their shape, so the hash
// table is asked only about a value of another shape. The shapes: the
// empty text; one character, any byte (256 bits); two characters from '0'
// to 'o' (0x30 to 0x6F: the digits, the capital letters and the signs
// between and after them, and the small letters a to o; 64 x 64 bits); and
// four digits (10,000 bits, by the number they write). The index of a list
// grows by 48 bytes for the empty text and single characters, by 512 bytes
// more when the list holds a code of two such characters and by 1,256 bytes
// more when it holds a code of four digits; a table that a list does not
// need is a shared one of zeros.
struct IndexSlot;
// The words of the two larger tables, and the answer of a text outside a
// table's shape.
constexpr uint32_t TWO_CHARACTER_WORDS = 64 * 64 / 64;
constexpr uint32_t FOUR_DIGIT_WORDS = (10000 + 63) / 64;
constexpr uint32_t NO_SHORT_CODE_BIT = UINT32_MAX;
// A list of at most SHORT_KEY_CODES_MAX codes, none longer than
// SHORT_KEY_LENGTH_MAX characters (every shipped field list), gets a table
// of short keys in place of the bit tables and the hash table: each code's
// word with its length in the top byte, in at least twice as many slots as
// codes, placed by a multiply-shift hash whose multiplier the build picks
// from a fixed sequence for the fewest probes. A lookup is one
// multiplication and usually one compare; a value longer than every code
// is answered at once. 8 bytes a slot: 11,200 bytes for the lists of
// 57026va.csv and 14,912 for those of 57025va.csv, in place of 30,544 and
// 36,664 bytes of hash slots and bit tables.
enum : uint32_t { SHORT_KEY_LENGTH_MAX = 7, SHORT_KEY_CODES_MAX = 4096 };
constexpr uint64_t NO_SHORT_KEY = ~0ull;  // a free slot: no length is 0xFF
struct EntryIndex {
  const uint64_t *short_keys;   // null: the list has no short-key table
  uint64_t multiplier;          // of the short-key hash
  uint32_t key_shift;           // 64 - log2(short-key slots)
  uint32_t key_mask;            // short-key slots - 1
  uint64_t one[4];              // codes of one character, by the character
  const uint64_t *two;          // two-character codes (two_character_bit)
  const uint64_t *four_digits;  // four-digit codes (four_digit_bit)
  bool empty;                   // the list holds the empty text
  uint32_t mask;                // hash slots - 1; the count is a power of two
  const char *const *entries;   // the list's array when the index was built
  IndexSlot *slots;
};

// The bit of a two-character text, given as its word (the first character
// in the lowest byte, the rest zero), in the table of two-character codes;
// NO_SHORT_CODE_BIT when a character lies outside '0' to 'o'. A character
// below '0' wraps to 0xD0 or above in the subtraction (and borrows only
// from the character after it, which then fails), one above 'o' leaves
// 0x40 or above: either sets a bit of 0xC0.
inline uint32_t two_character_bit(uint64_t word) {
  const uint64_t d = word - 0x3030;
  if ((d & 0xFFFFFFFFFFFFC0C0ull) != 0) return NO_SHORT_CODE_BIT;
  return (uint32_t)((d & 0x3F) << 6 | d >> 8);
}
// The bit of a four-character text, given as its word, in the table of
// four-digit codes: the number it writes; NO_SHORT_CODE_BIT unless all
// four are digits. A digit's byte is 0x30 to 0x39: its high half is 3, and
// still is after adding 6 (which carries out of no byte once every high
// half is 3). The digits then become the number in two steps of pairs.
inline uint32_t four_digit_bit(uint64_t word) {
  if ((word & 0xFFFFFFFFF0F0F0F0ull) != 0x30303030 ||
      ((word + 0x06060606) & 0xF0F0F0F0) != 0x30303030)
    return NO_SHORT_CODE_BIT;
  const uint64_t d = word - 0x30303030;                     // the digits, the first lowest
  const uint64_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FF;  // 10a + b, 10c + d
  return (uint32_t)((pairs * 100 + (pairs >> 16)) & 0xFFFF);
}
inline bool short_code_bit_set(const uint64_t *bits, uint32_t bit) {
  return (bits[bit >> 6] >> (bit & 63) & 1) != 0;
}

// Builds the list's lookup index once its entries are final (after
// trimming), in one allocation. When memory runs short the list simply
// keeps no index and is scanned.
void build_entry_index(ValidEntryList *list);
// Releases the index (add_valid_entry does so, since the index would no
// longer cover the list).
void drop_entry_index(ValidEntryList *list);
// Whether a list's lookup index holds an entry equal to text, which is
// length characters long.
bool entry_index_contains(const EntryIndex *index, const char *text, uint32_t length);
// The hash table's answer for a text of at most eight characters given as
// its word (see below).
bool entry_index_hash_contains(const EntryIndex *index, uint64_t word, uint32_t length);
// Whether the index holds a text of at most eight characters given as its
// word: its characters, the first in the lowest byte, the rest zero. A
// value of a bit table's shape is answered there (inline, so that a rule's
// lookup of a short code takes a few instructions), any other by the hash
// table.
// A text of at most SHORT_KEY_LENGTH_MAX characters as a short key: its
// word with its length in the top byte.
inline uint64_t short_key(uint64_t word, uint32_t length) {
  return word | (uint64_t)length << 56;
}
inline bool short_key_indexed(const EntryIndex *index, uint64_t key) {
  uint32_t i = (uint32_t)((key * index->multiplier) >> index->key_shift);
  for (;; i = (i + 1) & index->key_mask) {
    const uint64_t slot = index->short_keys[i];
    if (slot == key) return true;
    if (slot == NO_SHORT_KEY) return false;
  }
}
inline bool entry_index_contains_word(const EntryIndex *index, uint64_t word, uint32_t length) {
  if (index->short_keys)
    return length <= SHORT_KEY_LENGTH_MAX && short_key_indexed(index, short_key(word, length));
  if (length == 4) {
    const uint32_t bit = four_digit_bit(word);
    if (bit != NO_SHORT_CODE_BIT) return short_code_bit_set(index->four_digits, bit);
  } else if (length == 2) {
    const uint32_t bit = two_character_bit(word);
    if (bit != NO_SHORT_CODE_BIT) return short_code_bit_set(index->two, bit);
  } else if (length == 1) {
    return short_code_bit_set(index->one, (uint32_t)word & 0xFF);
  } else if (length == 0) {
    return index->empty;
  }
  return entry_index_hash_contains(index, word, length);
}
