// The floor of a run that reads and splits a data file: the file read in
// 64 KB blocks and each field of each line touched once, its first byte and
// its length, where it lies in the block. No line is copied (but the one
// that straddles two blocks, moved to the front of the buffer), no
// character is checked, quotes are not looked at. What -q -z does on top of
// this is the programs' own work; bench/whole_run.sh prints this beside
// `wc -l`.
//
//   floor_read FILE                      comma-separated lines
//   floor_read FILE --widths 5,4,1,...   fixed-length lines of these fields
//
// It prints the lines, the fields and a checksum of what it touched, so
// that none of the work can be left out by the compiler.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kBlock = 64 * 1024;

struct Touched {
  uint64_t lines = 0, fields = 0, sum = 0;
  void field(const char *start, size_t length) {
    sum += static_cast<unsigned char>(*start) + length;
    ++fields;
  }
};

// Touches the fields of the whole lines in [begin, end): the bytes after
// the last line feed are left for the next block. Returns where they start.
const char *comma_lines(const char *begin, const char *end, Touched &t) {
  const char *field = begin;
  const char *p = begin;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(','), lf = _mm_set1_epi8('\n');
  for (; p + 16 <= end; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, lf))));
    while (mask) {
      const char *at = p + __builtin_ctz(mask);
      mask &= mask - 1;
      t.field(field, static_cast<size_t>(at - field));
      if (*at == '\n') ++t.lines;
      field = at + 1;
    }
  }
#endif
  for (; p < end; ++p)
    if (*p == ',' || *p == '\n') {
      t.field(field, static_cast<size_t>(p - field));
      if (*p == '\n') ++t.lines;
      field = p + 1;
    }
  return field;
}

const char *fixed_lines(const char *begin, const char *end, const std::vector<size_t> &widths,
                        Touched &t) {
  const char *line = begin;
  while (const void *found = memchr(line, '\n', static_cast<size_t>(end - line))) {
    const char *lf = static_cast<const char *>(found);
    const size_t length = static_cast<size_t>(lf - line);
    size_t at = 0;
    for (size_t width : widths) {
      if (at >= length) break;
      t.field(line + at, at + width <= length ? width : length - at);
      at += width;
    }
    ++t.lines;
    line = lf + 1;
  }
  return line;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<size_t> widths;
  if (argc == 4 && std::strcmp(argv[2], "--widths") == 0) {
    for (const char *w = argv[3]; *w;) {
      char *next = nullptr;
      const unsigned long width = std::strtoul(w, &next, 10);
      if (next == w || width == 0) break;
      widths.push_back(width);
      w = *next == ',' ? next + 1 : next;
    }
  }
  if ((argc != 2 && argc != 4) || (argc == 4 && widths.empty())) {
    std::fprintf(stderr, "usage: floor_read FILE [--widths W1,W2,...]\n");
    return 2;
  }
  std::FILE *in = std::fopen(argv[1], "rb");
  if (!in) {
    std::perror(argv[1]);
    return 2;
  }
  std::setvbuf(in, nullptr, _IONBF, 0);  // each fread one read of the file

  // A block and, before it, room for the unfinished line of the last one.
  std::vector<char> buffer(2 * kBlock + 1);
  size_t kept = 0;
  Touched t;
  for (;;) {
    if (kept > kBlock) {
      std::fprintf(stderr, "%s: a line longer than %zu bytes\n", argv[1], kBlock);
      return 2;
    }
    const size_t got = std::fread(buffer.data() + kept, 1, kBlock, in);
    const char *begin = buffer.data(), *end = begin + kept + got;
    if (got == 0) {
      if (kept > 0) {  // a last line without its line feed
        buffer[kept] = '\n';
        ++end;
      } else {
        break;
      }
    }
    const char *rest =
        widths.empty() ? comma_lines(begin, end, t) : fixed_lines(begin, end, widths, t);
    kept = static_cast<size_t>(end - rest);
    std::memmove(buffer.data(), rest, kept);
    if (got == 0) break;
  }
  const bool failed = std::ferror(in);
  std::fclose(in);
  if (failed) {
    std::perror(argv[1]);
    return 2;
  }
  std::printf("%llu lines, %llu fields, checksum %llu\n",
              static_cast<unsigned long long>(t.lines), static_cast<unsigned long long>(t.fields),
              static_cast<unsigned long long>(t.sum));
  return 0;
}
