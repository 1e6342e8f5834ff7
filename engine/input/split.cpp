// Line splitting: comma-separated (optional double quotes), tab-separated
// and fixed-length lines, in place in the line buffer.
#include <cstring>

#if defined(__SSE2__) && !defined(DORV_PORTABLE_SPLIT)
#include <emmintrin.h>
#endif

#include "checks/ascii.h"
#include "engine.h"
#include "input/chunks.h"

// The last position the scan may look at: the buffer always ends in NUL.
enum { SCAN_END = LINE_BUFFER_SIZE - 1, CHUNK = 64 };
static_assert(LINE_BUFFER_SIZE % CHUNK == 0, "the line buffer is made of whole chunks");

// split_comma looks only at NUL, the double quote and the comma. Before the
// first quote of a line it finds them 64 characters at a time, as bits, and
// so never tests a character on its own.
struct ChunkBits {
  uint64_t commas;  // bit k stands for chunk[k]
  uint64_t stops;   // NUL and the double quote
};

#if defined(__SSE2__) && !defined(DORV_PORTABLE_SPLIT)
// Sixteen characters to a compare where the processor has the instructions.
static ChunkBits chunk_bits(const char *chunk) {
  const __m128i commas = _mm_set1_epi8(','), quotes = _mm_set1_epi8('"');
  const __m128i nul = _mm_setzero_si128();
  ChunkBits bits = {0, 0};
  for (uint32_t w = 0; w < CHUNK / 16; ++w) {
    const __m128i v = _mm_loadu_si128((const __m128i *)(chunk + 16 * w));
    const uint64_t c = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, commas));
    const uint64_t q = (uint32_t)_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, quotes)));
    bits.commas |= c << (16 * w);
    bits.stops |= q << (16 * w);
  }
  return bits;
}

uint64_t chunk_nul_bits(const char *chunk) {
  const __m128i nul = _mm_setzero_si128();
  uint64_t bits = 0;
  for (uint32_t w = 0; w < CHUNK / 16; ++w) {
    const __m128i v = _mm_loadu_si128((const __m128i *)(chunk + 16 * w));
    bits |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, nul)) << (16 * w);
  }
  return bits;
}
#else
// Elsewhere eight characters to a word.
static const uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7Full;
static const uint64_t EVERY_BYTE = 0x0101010101010101ull;

// 0x80 in each byte of x that is zero, 0 in every other byte (exact: no
// carry crosses a byte).
static uint64_t zero_bytes(uint64_t x) {
  return ~(((x & LOW_BITS) + LOW_BITS) | x | LOW_BITS);
}

// The high bits of the eight bytes of t gathered into one byte, first byte lowest.
static uint64_t gather_high_bits(uint64_t t) {
  return ((t >> 7) * 0x0102040810204080ull) >> 56;
}

static ChunkBits chunk_bits(const char *chunk) {
  ChunkBits bits = {0, 0};
  for (uint32_t w = 0; w < CHUNK / 8; ++w) {
    const uint64_t v = load_word(chunk + 8 * w);
    const uint64_t commas = zero_bytes(v ^ (',' * EVERY_BYTE));
    const uint64_t stops = zero_bytes(v) | zero_bytes(v ^ ('"' * EVERY_BYTE));
    bits.commas |= gather_high_bits(commas) << (8 * w);
    bits.stops |= gather_high_bits(stops) << (8 * w);
  }
  return bits;
}

uint64_t chunk_nul_bits(const char *chunk) {
  uint64_t bits = 0;
  for (uint32_t w = 0; w < CHUNK / 8; ++w)
    bits |= gather_high_bits(zero_bytes(load_word(chunk + 8 * w))) << (8 * w);
  return bits;
}
#endif

static uint32_t lowest_bit(uint64_t bits) {
#if defined(__GNUC__)
  return (uint32_t)__builtin_ctzll(bits);
#else
  uint32_t k = 0;
  for (; !(bits & 1); bits >>= 1) ++k;
  return k;
#endif
}

// The state of one split: the next field to start and where the scan is.
struct CommaSplit {
  char *line;
  FLD *layout;
  FieldEnds *ends;
  uint32_t entry_count;
  uint32_t n;  // the record's field count
  uint32_t i;  // the next field to start
};

// The last field begins after the comma at p: its closing quote at the
// line's end is dropped.
static void drop_final_quote(char *line, uint32_t p) {
  const size_t rest = strnlen(line + p + 1, LINE_BUFFER_SIZE - (p + 1));
  if (rest > 0 && line[p + rest] == '"') line[p + rest] = '\0';
}

// A comma at p outside quotes, with no quote next to it, ends a field.
static void end_plain_field(CommaSplit *s, uint32_t p) {
  s->line[p] = '\0';
  if (s->i < s->entry_count) s->layout[s->i].start = p + 1;
  if (s->i == s->n - 1) drop_final_quote(s->line, p);
  ++s->i;
}

// The part of the line before its first quote, where every comma ends a
// field: the commas are taken from the chunk bits, 64 characters at a time.
// Returns where the scan must go on character by character: at the first
// quote, or at a comma that a quote follows; or a position at which the
// split is over (the end of the line, SCAN_END, or every field started).
// The state is held in locals: the stores into the line could otherwise
// alias it.
static uint32_t split_plain_part(CommaSplit *s) {
  char *const line = s->line;
  FLD *const layout = s->layout;
  uint32_t *const ends = s->ends->end;
  const uint32_t entry_count = s->entry_count, n = s->n;
  uint32_t i = s->i;
  uint32_t resume = SCAN_END;
  for (uint32_t base = 0; base < LINE_BUFFER_SIZE; base += CHUNK) {
    const ChunkBits bits = chunk_bits(line + base);
    uint64_t stops = bits.stops, commas = bits.commas;
    if (base + CHUNK > SCAN_END) stops |= 1ull << (SCAN_END - base);
    // The scan stops at the first NUL or quote; a comma that a quote follows
    // opens a quoted field, and the scan of every character takes it.
    resume = SCAN_END;
    bool stop_here = false;
    if (stops) {
      const uint32_t first = lowest_bit(stops);
      resume = base + first;
      stop_here = true;
      commas &= (1ull << first) - 1;
      if (first > 0 && line[resume] == '"' && ((commas >> (first - 1)) & 1)) {
        commas &= ~(1ull << (first - 1));
        --resume;
      }
    } else if ((commas >> (CHUNK - 1)) && line[base + CHUNK] == '"') {
      commas &= ~(1ull << (CHUNK - 1));
      resume = base + CHUNK - 1;
      stop_here = true;
    }
    // The fields before the last one of a full layout, the usual case, in
    // a loop of their own; the last field drops a closing quote at the end.
    if (entry_count >= n && i + 1 < n) {
      // Walked by pointer: the field to start and the end of the one before.
      FLD *field = layout + i, *const last = layout + (n - 1);
      uint32_t *end = ends + (i - 1);
      for (; commas && field != last; commas &= commas - 1) {
        const uint32_t p = base + lowest_bit(commas);
        line[p] = '\0';
        *end++ = p;
        (field++)->start = p + 1;
      }
      i = (uint32_t)(field - layout);
    }
    for (; commas && i < n; commas &= commas - 1) {
      const uint32_t p = base + lowest_bit(commas);
      line[p] = '\0';
      ends[i - 1] = p;
      if (i < entry_count) layout[i].start = p + 1;
      if (i == n - 1) drop_final_quote(line, p);
      ++i;
    }
    if (stop_here || i >= n) break;
  }
  s->i = i;
  // Fields 0 to i - 2 ended at a comma of this part; no later step writes
  // into them. Those with a recorded start count.
  s->ends->count = i - 1 < entry_count ? i - 1 : entry_count;
  return resume;
}

// The rest of the line, from position p, inside quotes or not: the scan
// of every character, as the quotes need it. Returns the split's result.
static int32_t split_quoted_part(CommaSplit *s, uint32_t p, bool quoted) {
  char *line = s->line;
  for (; s->i < s->n && p < SCAN_END && line[p] != '\0'; ++p) {
    if (line[p] == '"') {
      quoted = !quoted;
      if (!quoted) {
        char next = line[p + 1];
        if (next != '\0' && next != ',' && next != '\n' && next != '\r') return -1;
      }
    } else if (line[p] == ',' && !quoted) {
      if (p > 0 && line[p - 1] == '"') line[p - 1] = '\0';
      if (line[p + 1] == '"') {
        // The next field is quoted: it starts after its opening quote.
        line[p] = '\0';
        line[++p] = '\0';
        quoted = true;
      }
      end_plain_field(s, p);
    }
  }
  return (int32_t)s->i;
}

// The ends of a split whose caller does not ask for them.
static FieldEnds unused_ends;

int32_t split_comma(FLD *layout, uint32_t entry_count, FieldEnds *ends) {
  if (!ends) ends = &unused_ends;
  ends->count = 0;
  CommaSplit s = {run_state.line, layout, ends, entry_count, record_definition->field_count, 1};
  if (s.line[0] == '\0') return 1;
  if (s.line[0] == '"') {
    if (entry_count > 0) layout[0].start = 1;
    s.line[0] = '\0';
    return split_quoted_part(&s, 1, true);
  }
  if (entry_count > 0) layout[0].start = 0;
  const uint32_t p = split_plain_part(&s);
  return split_quoted_part(&s, p, false);
}

void split_tab(FLD *layout) {
  char *line = run_state.line;
  const uint32_t n = record_definition->field_count;
  uint32_t k = 0;
  for (uint32_t j = 0; j < LINE_BUFFER_SIZE && line[j] != '\0'; ++j) {
    // Tabs after the last field's start stay in the last field.
    if (line[j] == '\t' && k + 1 < n) {
      ++k;
      layout[k].start = j + 1;
      line[j] = '\0';
    }
  }
}

uint32_t count_full_fields(FLD *layout) {
  // Locals: the NULs stored into the line could otherwise alias them.
  const uint32_t n = record_definition->field_count;
  char *const line = run_state.line;
  const uint64_t line_length = run_state.line_length;
  uint32_t count = 0;
  for (const FLD *field = layout; count < n; ++field, ++count) {
    const uint32_t start = field->start, length = field->length;
    if ((uint64_t)start + length > line_length) break;
    uint32_t j = start + length;                            // within the line: no wrap
    if (j == start || !ascii_space(line[j - 1])) continue;  // the usual full field
    do line[--j] = '\0';
    while (j > start && ascii_space(line[j - 1]));
  }
  return count;
}
