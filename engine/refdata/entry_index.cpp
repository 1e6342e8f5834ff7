// The lookup index of a loaded list: the bit tables of the short codes
// (refdata/lists.h) and an open-addressing hash table of every code (linear
// probing, at most half full), so that a membership test costs the same for
// ten codes or two million. Each slot of the hash table holds an entry's first eight
// characters as one word, its length and its position in the list: codes
// of up to eight characters, the usual ones, are compared as one word
// without reading the entry. The list itself keeps its entries, count and
// order; duplicates are indexed once.
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "definition/definition.h"
#include "refdata/lists.h"

struct IndexSlot {
  uint64_t key;     // characters 1-8, the first in the lowest byte
  uint32_t length;  // the entry's length
  uint32_t entry;   // position in the list + 1; 0 for a free slot
};

// The tables of a shape that a list holds no code of: all zeros.
static const uint64_t no_two_character_codes[TWO_CHARACTER_WORDS] = {};
static const uint64_t no_four_digit_codes[FOUR_DIGIT_WORDS] = {};

// The first eight characters (fewer for a shorter text) as one word, the
// first character in the lowest byte. For four to eight characters two
// four-character reads cover the text, the second ending at its end;
// shorter texts are read by character.
static uint64_t text_key(const char *text, uint32_t length) {
  if (length >= 8) return load_word(text);
  if (length >= 4) {
    uint32_t low, high;
    memcpy(&low, text, 4);
    memcpy(&high, text + length - 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    low = __builtin_bswap32(low);  // the first character in the lowest byte
    high = __builtin_bswap32(high);
#endif
    return (uint64_t)low | (uint64_t)high << (8 * (length - 4));
  }
  if (length == 0) return 0;
  // One to three characters: the first, the middle and the last.
  const uint32_t middle = length / 2, last = length - 1;
  return (uint64_t)(unsigned char)text[0] | (uint64_t)(unsigned char)text[middle] << (8 * middle) |
         (uint64_t)(unsigned char)text[last] << (8 * last);
}

// The key and length mixed; for a longer text with the characters beyond
// the eighth (FNV-1a).
static uint32_t short_text_hash(uint64_t key, uint32_t length) {
  return (uint32_t)(((key ^ length) * 0x9E3779B97F4A7C15ull) >> 32);
}

static uint32_t text_hash(const char *text, uint32_t length, uint64_t key) {
  if (length <= 8) return short_text_hash(key, length);
  uint64_t rest = 14695981039346656037ull;
  for (uint32_t k = 8; k < length; ++k) rest = (rest ^ (unsigned char)text[k]) * 1099511628211ull;
  return short_text_hash(key ^ rest, length);
}

// The slot that holds text (of the given key and length), or the free
// slot where it belongs. Characters beyond the eighth are compared only
// when the first eight and the length agree.
static IndexSlot *find_slot(const EntryIndex *index, const char *text, uint32_t length,
                            uint64_t key, uint32_t hash) {
  uint32_t i = hash & index->mask;
  for (;; i = (i + 1) & index->mask) {
    IndexSlot *slot = &index->slots[i];
    if (slot->entry == 0) return slot;
    if (slot->key == key && slot->length == length &&
        (length <= 8 || memcmp(index->entries[slot->entry - 1] + 8, text + 8, length - 8) == 0))
      return slot;
  }
}

// Inserts the entries in list order; an entry equal to an earlier one keeps
// the earlier one's place.
static void insert_entries(EntryIndex *index, const ValidEntryList *list) {
  for (uint32_t k = 0; k < list->count; ++k) {
    const char *text = list->entries[k];
    const uint32_t length = text_length(text);
    const uint64_t key = text_key(text, length);
    IndexSlot *slot = find_slot(index, text, length, key, text_hash(text, length, key));
    if (slot->entry == 0) *slot = IndexSlot{key, length, k + 1};
  }
}

// Which of the two larger bit tables the list needs.
struct ShortCodeShapes {
  bool two, four_digits;
};

static ShortCodeShapes short_code_shapes(const ValidEntryList *list) {
  ShortCodeShapes shapes{false, false};
  for (uint32_t k = 0; k < list->count; ++k) {
    const char *text = list->entries[k];
    const uint32_t length = text_length(text);
    const uint64_t key = text_key(text, length);
    if (length == 2 && two_character_bit(key) != NO_SHORT_CODE_BIT) shapes.two = true;
    if (length == 4 && four_digit_bit(key) != NO_SHORT_CODE_BIT) shapes.four_digits = true;
  }
  return shapes;
}

// Sets the bit of each entry of a bit table's shape (the same tests as the
// lookup's, on the same word).
static void set_short_code_bits(EntryIndex *index, const ValidEntryList *list, uint64_t *two,
                                uint64_t *four_digits) {
  for (uint32_t k = 0; k < list->count; ++k) {
    const char *text = list->entries[k];
    const uint32_t length = text_length(text);
    const uint64_t key = text_key(text, length);
    uint64_t *bits = nullptr;
    uint32_t bit = NO_SHORT_CODE_BIT;
    if (length == 0) {
      index->empty = true;
    } else if (length == 1) {
      bits = index->one, bit = (uint32_t)key;
    } else if (length == 2) {
      bits = two, bit = two_character_bit(key);
    } else if (length == 4) {
      bits = four_digits, bit = four_digit_bit(key);
    }
    if (bit != NO_SHORT_CODE_BIT) bits[bit >> 6] |= 1ull << (bit & 63);
  }
}

// The short-key table: whether the list may have one, and if so its
// placement. The multipliers are odd constants of a fixed sequence
// (splitmix64's), so that every run builds the same table; the first that
// places every key in its home slot ends the search, else the one with the
// fewest extra probes is taken. A table at most half full always fits.
enum { MULTIPLIER_TRIES = 64 };

static bool short_keys_fit(const ValidEntryList *list) {
  if (list->count > SHORT_KEY_CODES_MAX) return false;
  for (uint32_t k = 0; k < list->count; ++k)
    if (text_length(list->entries[k]) > SHORT_KEY_LENGTH_MAX) return false;
  return true;
}

static uint32_t short_key_slot_count(uint32_t count) {
  uint32_t slots = 8;
  while (slots < 2 * count) slots *= 2;
  return slots;
}

// Fills keys (slots of them) with the list's keys under the multiplier;
// returns the extra probes the list's codes take.
static uint64_t place_short_keys(uint64_t *keys, uint32_t slots, uint64_t multiplier,
                                 const ValidEntryList *list) {
  const uint32_t shift = 64 - (uint32_t)__builtin_ctz(slots), mask = slots - 1;
  for (uint32_t i = 0; i < slots; ++i) keys[i] = NO_SHORT_KEY;
  uint64_t probes = 0;
  for (uint32_t k = 0; k < list->count; ++k) {
    const char *text = list->entries[k];
    const uint32_t length = text_length(text);
    const uint64_t key = short_key(text_key(text, length), length);
    uint32_t i = (uint32_t)((key * multiplier) >> shift);
    while (keys[i] != NO_SHORT_KEY && keys[i] != key) i = (i + 1) & mask, ++probes;
    keys[i] = key;
  }
  return probes;
}

static void build_short_keys(EntryIndex *index, uint64_t *keys, uint32_t slots,
                             const ValidEntryList *list) {
  uint64_t state = 0, best = 0, best_probes = UINT64_MAX;
  for (int t = 0; t < MULTIPLIER_TRIES && best_probes != 0; ++t) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    const uint64_t multiplier = (z ^ (z >> 31)) | 1;
    const uint64_t probes = place_short_keys(keys, slots, multiplier, list);
    if (probes < best_probes) best = multiplier, best_probes = probes;
  }
  place_short_keys(keys, slots, best, list);
  index->short_keys = keys;
  index->multiplier = best;
  index->key_shift = 64 - (uint32_t)__builtin_ctz(slots);
  index->key_mask = slots - 1;
}

void build_entry_index(ValidEntryList *list) {
  drop_entry_index(list);
  if (list->count == 0) return;
  // One block: the index, then its hash slots and bit tables, or only the
  // short-key table, which answers every lookup of its list.
  const bool short_keys = short_keys_fit(list);
  uint64_t slot_count = short_keys ? 0 : 8;
  while (slot_count != 0 && slot_count < 2ull * list->count) slot_count *= 2;
  if (slot_count > UINT32_MAX) return;  // no index: the list is scanned
  const uint32_t key_slots = short_keys ? short_key_slot_count(list->count) : 0;
  const ShortCodeShapes shapes =
      short_keys ? ShortCodeShapes{false, false} : short_code_shapes(list);
  const size_t table_words = key_slots + (shapes.two ? TWO_CHARACTER_WORDS : 0) +
                             (shapes.four_digits ? FOUR_DIGIT_WORDS : 0);
  EntryIndex *index =
      (EntryIndex *)calloc(1, sizeof(EntryIndex) + (size_t)slot_count * sizeof(IndexSlot) +
                                  table_words * sizeof(uint64_t));
  if (!index) return;
  index->mask = short_keys ? 0 : (uint32_t)(slot_count - 1);
  index->entries = list->entries;
  index->slots = (IndexSlot *)(index + 1);
  uint64_t *tables = (uint64_t *)(index->slots + slot_count);
  uint64_t *two = shapes.two ? tables : nullptr;
  uint64_t *four_digits =
      shapes.four_digits ? tables + (shapes.two ? TWO_CHARACTER_WORDS : 0) : nullptr;
  if (short_keys)
    build_short_keys(index, tables, key_slots, list);
  else
    set_short_code_bits(index, list, two, four_digits);
  index->two = two ? two : no_two_character_codes;
  index->four_digits = four_digits ? four_digits : no_four_digit_codes;
  if (!short_keys) insert_entries(index, list);
  list->index = index;
}

void drop_entry_index(ValidEntryList *list) {
  if (!list->index) return;
  free(list->index);
  list->index = nullptr;
}

// Texts of more than eight characters, rare among codes, on their own path.
__attribute__((noinline)) static bool long_text_indexed(const EntryIndex *index, const char *text,
                                                        uint32_t length) {
  const uint64_t key = text_key(text, length);
  return find_slot(index, text, length, key, text_hash(text, length, key))->entry != 0;
}

bool entry_index_contains(const EntryIndex *index, const char *text, uint32_t length) {
  if (length > 8) return !index->short_keys && long_text_indexed(index, text, length);
  return entry_index_contains_word(index, text_key(text, length), length);
}

bool entry_index_hash_contains(const EntryIndex *index, uint64_t key, uint32_t length) {
  const uint32_t mask = index->mask;
  for (uint32_t i = short_text_hash(key, length) & mask;; i = (i + 1) & mask) {
    const IndexSlot &slot = index->slots[i];
    if (slot.entry == 0) return false;
    if (slot.key == key && slot.length == length) return true;
  }
}
