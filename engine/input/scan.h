// Inside the engine: the byte scans of the line reader, the character check
// and the comma split, each behind one function. Each scan has a kernel per
// instruction set: a portable one that takes a byte at a time (the reference
// the others are tested against, and the one a build for another processor
// uses), one on sixteen bytes at a time (SSE2, in every x86-64 build) and one
// on thirty-two (AVX2, where the processor has it). The set is chosen once,
// by what the processor reports, before the first scan.
#pragma once

#include <cstddef>
#include <cstdint>

// A line lies in a buffer of SCAN_BUFFER_SIZE bytes (the run's line buffer)
// that ends in NUL, or in the reader's block with SCAN_BUFFER_SIZE bytes
// after its start and a NUL at most at SCAN_BUFFER_SIZE - 2 from it (a line
// taken in place, NUL where its line feed was). The kernels read it in whole
// blocks of SCAN_BLOCK bytes, up to the block of that NUL and the byte after
// it, never more than SCAN_BUFFER_SIZE bytes from its start; what lies after
// the NUL does not change a result.
enum { SCAN_BUFFER_SIZE = 4096, SCAN_BLOCK = 64, SCAN_MAX_FIELDS = 64 };
static_assert(SCAN_BUFFER_SIZE % SCAN_BLOCK == 0, "the line buffer is made of whole blocks");

// The character check of one line.
struct CharacterScan {
  uint32_t first_illegal;  // position of the first byte outside 0x20 to 0x7F, else the length
  uint8_t folded;          // XOR of every byte that is not white space, illegal ones included
};

// A line found where it lies, with the character check of its usual form
// and what its comma split would find. Its text is the bytes before its line
// feed, less one carriage return just before the line feed.
struct LineScan {
  // The text's commas outside quotes before its first quote error, and
  // whether it has one: a quote that closes quotes and is followed by
  // neither a comma nor the text's end. A clean text has neither NUL, line
  // feed nor carriage return, so these are what the comma split sees.
  uint32_t separators;
  bool quote_error;
  bool clean;      // every byte of the text lies in 0x20 to 0x7F
  uint8_t folded;  // XOR of the bytes of the text that are not a space
};

struct FLD;  // a row of a record layout (definition/definition.h)

// Where a split records the fields it starts: field k's start in the start
// of rows[k], the position of the NUL that ends its text at end[k].
struct FieldSlots {
  FLD *rows;
  uint32_t *end;
};

// The result of a comma split.
struct CommaScan {
  int32_t count;     // fields found (1 to the field count), or -1 for a quote error
  uint32_t started;  // fields whose start and end were recorded (at most the entries given)
};

struct ScanKernels {
  const char *name;
  // Copies the bytes at from, up to and including the first line feed among
  // the n there (all n when there is none), to to and returns how many. It
  // may clear bytes after them, within the room bytes at to (n at most room).
  size_t (*copy_line)(char *to, size_t room, const char *from, size_t n);
  // Finds the first line feed among the n bytes at from (n below 2^32) and
  // returns how many bytes come up to and including it, 0 when there is none;
  // scans the text before it into scan (LineScan), but for the separators
  // and the quote error (none). Reads no byte past the n. (The scan goes out
  // through a reference, field by field: handed back whole, its small fields
  // were gathered on the stack and loaded as one, a stall on every line.)
  uint32_t (*find_line)(const char *from, size_t n, LineScan &scan);
  // The same, with the separators and the quote error.
  uint32_t (*find_comma_line)(const char *from, size_t n, LineScan &scan);
  // Clears the first n bytes of a line buffer, and perhaps a few after them.
  void (*clear_line)(char *line, size_t n);
  // Checks the n bytes at line (the start of a line buffer, n below its size).
  // A tab is legal when tab_legal is set.
  CharacterScan (*check_characters)(const char *line, uint32_t n, bool tab_legal);
  // Splits the line in place: separators outside quotes, a closing quote
  // before a separator, an opening quote after one (or at the line's start)
  // and the closing quote at the end of the record's last field become NUL.
  // Records the start and end of the fields below entries (at most
  // SCAN_MAX_FIELDS) that the split starts; field_count (at most
  // SCAN_MAX_FIELDS) ends it. After a quote error the fields started before
  // it keep what was recorded.
  CommaScan (*split_comma)(char *line, uint32_t field_count, uint32_t entries,
                           const FieldSlots &slots);
  // The count that split_comma returns for the line (fields found, or -1 for
  // a quote error), with nothing stored: the line and every row stay as
  // they are.
  int32_t (*count_comma)(const char *line, uint32_t field_count);
  // Splits a tab-separated line in place: the first field_count - 1 tabs
  // before the first NUL become NUL, and the k-th records field k's start
  // in rows[k] (field 0 keeps its own). Returns the fields started, field 0
  // included.
  uint32_t (*split_tab)(char *line, uint32_t field_count, FLD *rows);
  // Bit k set where block[k] is NUL, for the SCAN_BLOCK bytes at block.
  uint64_t (*nul_bits)(const char *block);
};

// A field count as the kernels take it: at most SCAN_MAX_FIELDS.
inline uint32_t scan_field_limit(uint32_t count) {
  return count < SCAN_MAX_FIELDS ? count : (uint32_t)SCAN_MAX_FIELDS;
}

// The scan of a line's text into scan, one byte at a time: the line feed
// found at feed bytes from its first byte. The scalar kernels' own, which
// the vector kernels take for the few lines that end where a whole block
// cannot be read. Returns feed + 1.
uint32_t scan_line_text(const char *from, size_t feed, bool commas, LineScan &scan);

// Every kernel set this build holds, the scalar one first.
extern const ScanKernels *const scan_kernel_sets[];
extern const size_t scan_kernel_set_count;
// The set the processor runs best: chosen once, at the start of the process.
extern const ScanKernels *const scan_kernels;
// True when this processor has the instructions of the set's kernels: the
// tests, benchmarks and fuzz targets that run every set pass over the others.
bool scan_kernels_run_here(const ScanKernels *kernels);

inline size_t scan_copy_line(char *to, size_t room, const char *from, size_t n) {
  return scan_kernels->copy_line(to, room, from, n);
}
inline uint32_t scan_find_line(const char *from, size_t n, bool commas, LineScan &scan) {
  return commas ? scan_kernels->find_comma_line(from, n, scan)
                : scan_kernels->find_line(from, n, scan);
}
inline void scan_clear_line(char *line, size_t n) {
  scan_kernels->clear_line(line, n);
}
inline CharacterScan scan_characters(const char *line, uint32_t n, bool tab_legal) {
  return scan_kernels->check_characters(line, n, tab_legal);
}
inline uint32_t scan_tab_fields(char *line, uint32_t field_count, FLD *rows) {
  return scan_kernels->split_tab(line, field_count, rows);
}
inline uint64_t scan_nul_bits(const char *block) {
  return scan_kernels->nul_bits(block);
}
inline CommaScan scan_comma_fields(char *line, uint32_t field_count, uint32_t entries,
                                   const FieldSlots &slots) {
  return scan_kernels->split_comma(line, field_count, entries, slots);
}
inline int32_t scan_count_comma(const char *line, uint32_t field_count) {
  return scan_kernels->count_comma(line, field_count);
}

// The vector kernels are built for x86 processors by compilers that take
// the instruction sets function by function: SSE2 where every build has it,
// AVX2 beside it, for the processors that report it.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SCAN_VECTOR_KERNELS 1
#else
#define SCAN_VECTOR_KERNELS 0
#endif

// The kernel sets themselves (engine/input/scan_*.cpp).
extern const ScanKernels scan_scalar;
#if SCAN_VECTOR_KERNELS
extern const ScanKernels scan_sse2;
extern const ScanKernels scan_avx2;
#endif
