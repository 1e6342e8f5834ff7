// The vector kernels, written once over a handful of vector operations that
// the including file defines for its instruction set, all static and marked
// SCAN_TARGET (its instruction set), before it includes this file:
//
//   Vec                 a vector of VEC_WIDTH bytes
//   load(p)             VEC_WIDTH bytes from p, any alignment
//   store(p, v)         v to the VEC_WIDTH bytes at p, any alignment
//   equal_bits(v, c)    bit k set where byte k of v is c
//   below_space(v)      0xFF where a byte of v lies outside 0x20 to 0x7F, else 0
//   byte_bits(v)        bit k set where byte k of v has its top bit
//   either(a, b)        a OR b
//   fold_in(acc, v)     acc XOR the bytes of v that are not white space
//   fold_in_spaces(acc, v)  acc XOR the bytes of v that are not a space
//   fold_out(acc)       the XOR of the bytes of acc
//   keep_first(v, k)    v with the bytes from k on cleared (k at most VEC_WIDTH)
//   no_bytes()          a vector of zero bytes
//
// Everything here has internal linkage, so that no other file can take
// these instructions for its own copy of an inline function.
#pragma once

#include <cstring>

#include "definition/definition.h"
#include "input/scan.h"

namespace {

enum { SCAN_END = SCAN_BUFFER_SIZE - 1 };  // the last byte, always NUL
static_assert(SCAN_BLOCK % VEC_WIDTH == 0, "a block is made of whole vectors");

inline uint32_t lowest_bit(uint64_t bits) {
  return (uint32_t)__builtin_ctzll(bits);
}

// Bit k is the parity of the bits 0 to k of x.
inline uint64_t prefix_xor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Whole vectors while they lie within the bytes to read and the room to
// write; the vector with the line feed is stored with the bytes after it
// cleared.
SCAN_TARGET size_t vector_copy_line(char *to, size_t room, const char *from, size_t n) {
  size_t p = 0;
  for (; p + VEC_WIDTH <= n && p + VEC_WIDTH <= room; p += VEC_WIDTH) {
    const Vec v = load(from + p);
    const uint64_t bits = equal_bits(v, '\n');
    if (bits) {
      const uint32_t k = lowest_bit(bits) + 1;
      store(to + p, keep_first(v, k));
      return p + k;
    }
    store(to + p, v);
  }
  for (; p < n; ++p)
    if ((to[p] = from[p]) == '\n') return p + 1;
  return n;
}

// A block at a time: the line feed, the bytes outside 0x20 to 0x7F, the
// commas and the quotes as bits, and the bytes that are not a space folded a
// vector at a time. In the block of the line feed every mask is cut before
// the line feed, or before a carriage return just before it. The quotes'
// running parity tells the commas outside quotes and the closing quotes, as
// in the comma count; a closing quote must be followed by a comma or the
// text's end (for the block's last byte, that is the next block's first). A
// line feed in the last bytes (less than a block) and one whose carriage
// return ends the block before are rare: their text is scanned again from
// its start, a byte at a time.
SCAN_TARGET uint32_t find_comma_line(const char *from, size_t n, LineScan &scan) {
  enum { VECTORS = SCAN_BLOCK / VEC_WIDTH };
  Vec folded = no_bytes(), low = no_bytes();
  uint64_t inside = 0;
  uint32_t separators = 0;
  bool quote_error = false, closing_at_end = false;
  for (size_t base = 0; base + SCAN_BLOCK <= n; base += SCAN_BLOCK) {
    Vec v[VECTORS];
    uint64_t feeds = 0, commas = 0, quotes = 0;
    for (uint32_t w = 0; w < VECTORS; ++w) {
      v[w] = load(from + base + VEC_WIDTH * w);
      const uint32_t shift = VEC_WIDTH * w;
      feeds |= equal_bits(v[w], '\n') << shift;
      commas |= equal_bits(v[w], ',') << shift;
      quotes |= equal_bits(v[w], '"') << shift;
    }
    // The bytes of the text, and those that may follow a closing quote.
    uint64_t in_text = ~0ull, may_follow = commas;
    uint32_t k = 0;
    if (feeds) {
      k = lowest_bit(feeds);
      if (k == 0 && base > 0 && from[base - 1] == '\r')
        return scan_line_text(from, base, true, scan);
      const uint32_t text = k > 0 && from[base + k - 1] == '\r' ? k - 1 : k;
      in_text = (1ull << text) - 1;  // text < SCAN_BLOCK
      may_follow |= 1ull << text;
      for (uint32_t w = 0; w < VECTORS && VEC_WIDTH * w < text; ++w) {
        const uint32_t left = text - VEC_WIDTH * w;
        const Vec t = left >= VEC_WIDTH ? v[w] : keep_first(v[w], left);
        low = either(low, left >= VEC_WIDTH ? below_space(t) : keep_first(below_space(t), left));
        folded = fold_in_spaces(folded, t);
      }
    } else {
      for (uint32_t w = 0; w < VECTORS; ++w) {
        low = either(low, below_space(v[w]));
        folded = fold_in_spaces(folded, v[w]);
      }
    }
    if (!quote_error) {
      uint64_t commas_outside = commas & in_text;
      if (closing_at_end && !(may_follow & 1)) {
        quote_error = true;
        commas_outside = 0;
      } else if (quotes | inside) {  // else no quote closes in the block
        const uint64_t in_quotes = prefix_xor(quotes) ^ inside;
        inside = (uint64_t)((int64_t)in_quotes >> 63);
        commas_outside &= ~in_quotes;
        const uint64_t closing = quotes & ~in_quotes & in_text;
        // A closing quote in the block's last byte is judged by the next block.
        const uint64_t errors = closing & ~(may_follow >> 1) & ~(1ull << 63);
        closing_at_end = closing >> 63;
        if (errors) {
          commas_outside &= (errors & (0 - errors)) - 1;
          quote_error = true;
        }
      } else {
        closing_at_end = false;
      }
      separators += (uint32_t)__builtin_popcountll(commas_outside);
    }
    if (feeds) {
      scan.separators = separators;
      scan.quote_error = quote_error;
      scan.clean = byte_bits(low) == 0;
      scan.folded = fold_out(folded);
      return (uint32_t)(base + k + 1);
    }
  }
  for (size_t p = n - n % SCAN_BLOCK; p < n; ++p)
    if (from[p] == '\n') return scan_line_text(from, p, true, scan);
  return 0;
}

// Without the separators, a vector at a time: the vector that holds the
// line feed is cut before it, or before the carriage return just before it.
// As above, a line feed in the last bytes (less than a vector) and one whose
// carriage return ends the vector before are scanned again a byte at a time.
SCAN_TARGET uint32_t find_plain_line(const char *from, size_t n, LineScan &scan) {
  Vec folded = no_bytes(), low = no_bytes();
  size_t p = 0;
  for (; p + VEC_WIDTH <= n; p += VEC_WIDTH) {
    const Vec v = load(from + p);
    const uint64_t feeds = equal_bits(v, '\n');
    if (feeds) {
      const uint32_t k = lowest_bit(feeds);
      if (k == 0 && p > 0 && from[p - 1] == '\r') return scan_line_text(from, p, false, scan);
      const uint32_t text = k > 0 && from[p + k - 1] == '\r' ? k - 1 : k;
      low = either(low, keep_first(below_space(v), text));
      folded = fold_in_spaces(folded, keep_first(v, text));
      scan.separators = 0;
      scan.quote_error = false;
      scan.clean = byte_bits(low) == 0;
      scan.folded = fold_out(folded);
      return (uint32_t)(p + k + 1);
    }
    low = either(low, below_space(v));
    folded = fold_in_spaces(folded, v);
  }
  for (; p < n; ++p)
    if (from[p] == '\n') return scan_line_text(from, p, false, scan);
  return 0;
}

SCAN_TARGET void vector_clear_line(char *line, size_t n) {
  for (size_t p = 0; p < n; p += VEC_WIDTH) store(line + p, no_bytes());
}

// Reads whole vectors: the last one may reach past the line, within its
// buffer, and has the bytes beyond the line cleared.
SCAN_TARGET CharacterScan exact_check_characters(const char *line, uint32_t n, bool tab_legal) {
  const uint64_t tab_mask = tab_legal ? ~0ull : 0;
  Vec folded = no_bytes();
  uint64_t illegal = 0;
  uint32_t p = 0;
  for (; p + VEC_WIDTH <= n; p += VEC_WIDTH) {
    const Vec v = load(line + p);
    folded = fold_in(folded, v);
    illegal = byte_bits(below_space(v)) & ~(equal_bits(v, '\t') & tab_mask);
    if (illegal) break;
  }
  if (!illegal && p < n) {
    const Vec v = keep_first(load(line + p), n - p);
    folded = fold_in(folded, v);
    illegal =
        byte_bits(below_space(v)) & ~(equal_bits(v, '\t') & tab_mask) & ((1ull << (n - p)) - 1);
  }
  CharacterScan scan = {n, 0};
  if (illegal) {
    // The rest of the line is folded after the first illegal byte.
    scan.first_illegal = p + lowest_bit(illegal);
    for (p += VEC_WIDTH; p < n; p += VEC_WIDTH) {
      const Vec v = load(line + p);
      folded = fold_in(folded, n - p < VEC_WIDTH ? keep_first(v, n - p) : v);
    }
  }
  scan.folded = fold_out(folded);
  return scan;
}

// The usual line holds no byte below 0x20 and none from 0x80 on: then the
// space is its only white space, and one pass checks and folds it. Any other
// line, and a line where tabs are legal, takes the exact check.
SCAN_TARGET CharacterScan vector_check_characters(const char *line, uint32_t n, bool tab_legal) {
  if (tab_legal) return exact_check_characters(line, n, tab_legal);
  Vec folded = no_bytes(), low = no_bytes();
  uint32_t p = 0;
  for (; p + VEC_WIDTH <= n; p += VEC_WIDTH) {
    const Vec v = load(line + p);
    low = either(low, below_space(v));
    folded = fold_in_spaces(folded, v);
  }
  if (p < n) {
    const Vec v = load(line + p);
    low = either(low, keep_first(below_space(v), n - p));
    folded = fold_in_spaces(folded, keep_first(v, n - p));
  }
  if (byte_bits(low)) return exact_check_characters(line, n, tab_legal);
  return CharacterScan{n, fold_out(folded)};
}

// Bit k of each mask stands for block[k].
struct BlockBits {
  uint64_t quotes;
  uint64_t commas;
  uint64_t nuls;
};

SCAN_TARGET BlockBits block_bits(const char *block) {
  BlockBits bits = {0, 0, 0};
  for (uint32_t w = 0; w < SCAN_BLOCK / VEC_WIDTH; ++w) {
    const Vec v = load(block + VEC_WIDTH * w);
    const uint32_t shift = VEC_WIDTH * w;
    bits.quotes |= equal_bits(v, '"') << shift;
    bits.commas |= equal_bits(v, ',') << shift;
    bits.nuls |= equal_bits(v, '\0') << shift;
  }
  return bits;
}

// Line feeds and carriage returns, which may follow a closing quote.
SCAN_TARGET uint64_t block_line_ends(const char *block) {
  uint64_t bits = 0;
  for (uint32_t w = 0; w < SCAN_BLOCK / VEC_WIDTH; ++w) {
    const Vec v = load(block + VEC_WIDTH * w);
    bits |= (equal_bits(v, '\n') | equal_bits(v, '\r')) << (VEC_WIDTH * w);
  }
  return bits;
}

SCAN_TARGET uint64_t block_nuls(const char *block) {
  uint64_t nuls = 0;
  for (uint32_t w = 0; w < SCAN_BLOCK / VEC_WIDTH; ++w)
    nuls |= equal_bits(load(block + VEC_WIDTH * w), '\0') << (VEC_WIDTH * w);
  return nuls;
}

// The first NUL at or after from (the buffer's size when there is none).
SCAN_TARGET uint32_t first_nul_from(const char *line, uint32_t from) {
  uint32_t base = from - from % SCAN_BLOCK;
  uint64_t nuls = block_nuls(line + base) & (~0ull << (from - base));
  while (!nuls) {
    base += SCAN_BLOCK;
    if (base == SCAN_BUFFER_SIZE) return SCAN_BUFFER_SIZE;
    nuls = block_nuls(line + base);
  }
  return base + lowest_bit(nuls);
}

inline bool may_follow_closing_quote(char c) {
  return c == '\0' || c == ',' || c == '\n' || c == '\r';
}

// Clears all but the lowest count set bits of bits.
inline uint64_t keep_lowest_bits(uint64_t bits, uint32_t count) {
  uint64_t kept = 0;
  for (; count > 0 && bits; --count, bits &= bits - 1) kept |= bits & (0 - bits);
  return kept;
}

// The start of a field when the caller has no row for it.
struct FieldStart {
  uint32_t start;
};

// A block at a time: the quotes give, as a running parity, which bytes lie
// inside quotes; the commas outside them are the separators, taken in order
// until the last field starts. A closing quote is a quote that leaves the
// quotes; one not followed by the end of a field is a quote error, which
// ends the split unless the last field started before it. Records the start
// (in rows) and end of each of the n fields or fewer that it starts; the
// line holds a character.
template <typename Row>
SCAN_TARGET inline CommaScan split_comma_into(char *line, uint32_t n, Row *rows, uint32_t *ends) {
  const uint64_t opened = line[0] == '"';
  line[0] = opened ? '\0' : line[0];
  uint32_t start = (uint32_t)opened, i = 1;
  rows[0].start = start;
  // A quote at bit 0 of the next block that is already NUL (the opening
  // quote of a field), whether the block begins inside quotes, and whether
  // the byte before it is a quote.
  uint64_t reopened = opened, inside = 0, quote_before = 0;
  uint64_t nuls = 0;  // of the block where the scan ended
  uint32_t base = 0;
  bool quote_error = false;
  for (; n > 1; base += SCAN_BLOCK) {
    BlockBits bits = block_bits(line + base);
    bits.quotes |= reopened;
    bits.nuls &= ~reopened;
    if (base + SCAN_BLOCK > SCAN_END) bits.nuls |= 1ull << (SCAN_END - base);
    nuls = bits.nuls;
    // Inside quotes after each byte.
    const uint64_t in_quotes = bits.quotes ? prefix_xor(bits.quotes) ^ inside : inside;
    inside = (uint64_t)((int64_t)in_quotes >> 63);
    const uint64_t before_end = (bits.nuls & (0 - bits.nuls)) - 1;
    uint64_t separators = bits.commas & ~in_quotes & before_end;
    const uint64_t closing = bits.quotes & ~in_quotes & before_end;
    if (closing) {
      uint64_t field_ends = (bits.commas | bits.nuls | block_line_ends(line + base)) >> 1;
      if (base + SCAN_BLOCK < SCAN_BUFFER_SIZE)
        field_ends |= (uint64_t)may_follow_closing_quote(line[base + SCAN_BLOCK]) << 63;
      const uint64_t errors = closing & ~field_ends;
      if (errors) {
        separators &= (errors & (0 - errors)) - 1;
        quote_error = true;
      }
    }
    const uint64_t quotes_before = (bits.quotes << 1) | quote_before;
    quote_before = bits.quotes >> 63;
    // A separator in the block's last byte opens a quoted field at bit 0
    // of the next block when a quote follows it.
    if (base + SCAN_BLOCK < SCAN_BUFFER_SIZE)
      reopened = (separators >> 63) & (uint64_t)(line[base + SCAN_BLOCK] == '"');
    const uint64_t quotes_after = (bits.quotes >> 1) | (reopened << 63);
    // The separators up to the one that starts the last field.
    if ((uint32_t)__builtin_popcountll(separators) > n - i)
      separators = keep_lowest_bits(separators, n - i);
    if (!((quotes_before | quotes_after) & separators) && separators) {
      // No quote next to a separator: the usual plain fields.
      uint32_t *end = ends + i - 1;
      Row *next_row = rows + i;
      uint32_t p = 0;
      for (; separators; separators &= separators - 1) {
        p = base + lowest_bit(separators);
        line[p] = '\0';
        *end++ = p;
        (next_row++)->start = p + 1;
      }
      start = p + 1;
      i = (uint32_t)(end - ends) + 1;
    } else if (separators && !(separators & ~(quotes_before & quotes_after))) {
      // Quotes on both sides of every separator: the usual quoted fields.
      uint32_t *end = ends + i - 1;
      Row *next_row = rows + i;
      uint32_t p = 0;
      for (; separators; separators &= separators - 1) {
        p = base + lowest_bit(separators);
        line[p - 1] = line[p] = line[p + 1] = '\0';
        *end++ = (p - 1);
        (next_row++)->start = p + 2;
      }
      start = p + 2;
      i = (uint32_t)(end - ends) + 1;
    }
    if (separators) {
      uint32_t *end = ends + i - 1;
      Row *next_row = rows + i;
      for (; separators; separators &= separators - 1) {
        const uint32_t k = lowest_bit(separators), p = base + k;
        const uint32_t closes = (uint32_t)(quotes_before >> k) & 1;
        const uint32_t opens = (uint32_t)(quotes_after >> k) & 1;
        line[p - closes] = '\0';
        line[p] = '\0';
        line[p + opens] = '\0';
        *end++ = p - closes;
        start = p + 1 + opens;
        (next_row++)->start = start;
      }
      i = (uint32_t)(end - ends) + 1;
    }
    if (i == n || quote_error || bits.nuls) break;
  }
  quote_error = quote_error && i < n;
  // The last field started ends at the first NUL after its start; the
  // record's last field loses its closing quote at the end of the line.
  // No block before the last one scanned holds a NUL.
  const uint64_t nuls_after = start < base                ? nuls
                              : start < base + SCAN_BLOCK ? nuls & (~0ull << (start - base))
                                                          : 0;
  uint32_t end = nuls_after ? base + lowest_bit(nuls_after) : first_nul_from(line, start);
  if (!quote_error && n > 1 && i == n && end > start && line[end - 1] == '"') line[--end] = '\0';
  ends[i - 1] = end;
  return CommaScan{quote_error ? -1 : (int32_t)i, i};
}

// Starts and ends go straight to the caller's rows when there is one for
// every field.
SCAN_TARGET CommaScan vector_split_comma(char *line, uint32_t field_count, uint32_t entries,
                                         const FieldSlots &slots) {
  if (line[0] == '\0') return CommaScan{1, 0};
  const uint32_t n = scan_field_limit(field_count);
  entries = scan_field_limit(entries);
  if (entries >= n) return split_comma_into(line, n, slots.rows, slots.end);
  FieldStart found_starts[SCAN_MAX_FIELDS];
  uint32_t found_ends[SCAN_MAX_FIELDS];
  CommaScan result = split_comma_into(line, n, found_starts, found_ends);
  if (result.started > entries) result.started = entries;
  for (uint32_t k = 0; k < result.started; ++k) {
    slots.rows[k].start = found_starts[k].start;
    slots.end[k] = found_ends[k];
  }
  return result;
}

// The count of split_comma_into without its stores: the quotes that the
// split replaces stay in the line, so the running parity of the quotes alone
// tells the separators, and each block adds those it holds before the end.
SCAN_TARGET int32_t vector_count_comma(const char *line, uint32_t field_count) {
  const uint32_t n = scan_field_limit(field_count);
  if (line[0] == '\0' || n <= 1) return 1;
  uint32_t i = 1;
  uint64_t inside = 0;
  for (uint32_t base = 0;; base += SCAN_BLOCK) {
    BlockBits bits = block_bits(line + base);
    if (base + SCAN_BLOCK > SCAN_END) bits.nuls |= 1ull << (SCAN_END - base);
    const uint64_t in_quotes = bits.quotes ? prefix_xor(bits.quotes) ^ inside : inside;
    inside = (uint64_t)((int64_t)in_quotes >> 63);
    const uint64_t before_end = (bits.nuls & (0 - bits.nuls)) - 1;
    uint64_t separators = bits.commas & ~in_quotes & before_end;
    const uint64_t closing = bits.quotes & ~in_quotes & before_end;
    uint64_t errors = 0;
    if (closing) {
      uint64_t field_ends = (bits.commas | bits.nuls | block_line_ends(line + base)) >> 1;
      if (base + SCAN_BLOCK < SCAN_BUFFER_SIZE)
        field_ends |= (uint64_t)may_follow_closing_quote(line[base + SCAN_BLOCK]) << 63;
      errors = closing & ~field_ends;
      if (errors) separators &= (errors & (0 - errors)) - 1;
    }
    // The last field starts in this block, before any quote error.
    const uint32_t found = (uint32_t)__builtin_popcountll(separators);
    if (found >= n - i) return (int32_t)n;
    if (errors) return -1;
    i += found;
    if (bits.nuls) return (int32_t)i;
  }
}

SCAN_TARGET uint32_t vector_split_tab(char *line, uint32_t field_count, FLD *rows) {
  const uint32_t separators = field_count > 0 ? field_count - 1 : 0;
  uint32_t k = 0;
  for (uint32_t base = 0; base < SCAN_BUFFER_SIZE && k < separators; base += SCAN_BLOCK) {
    uint64_t tabs = 0, nuls = 0;
    for (uint32_t w = 0; w < SCAN_BLOCK / VEC_WIDTH; ++w) {
      const Vec v = load(line + base + VEC_WIDTH * w);
      tabs |= equal_bits(v, '\t') << (VEC_WIDTH * w);
      nuls |= equal_bits(v, '\0') << (VEC_WIDTH * w);
    }
    tabs &= (nuls & (0 - nuls)) - 1;
    uint32_t taken = (uint32_t)__builtin_popcountll(tabs);
    if (taken > separators - k) {
      taken = separators - k;
      tabs = keep_lowest_bits(tabs, taken);
    }
    FLD *row = rows + k;
    for (; tabs; tabs &= tabs - 1) {
      const uint32_t p = base + lowest_bit(tabs);
      line[p] = '\0';
      (++row)->start = p + 1;
    }
    k += taken;
    if (nuls) break;
  }
  return k + 1;
}

// The kernel set of the including file's instruction set.
constexpr ScanKernels vector_kernel_set(const char *name) {
  return ScanKernels{name,
                     vector_copy_line,
                     find_plain_line,
                     find_comma_line,
                     vector_clear_line,
                     vector_check_characters,
                     vector_split_comma,
                     vector_count_comma,
                     vector_split_tab,
                     block_nuls};
}

}  // namespace
