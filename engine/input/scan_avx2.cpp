// The kernels on thirty-two bytes at a time (AVX2), built function by
// function for the processors that report it: the rest of the program keeps
// to the instruction set of the build.
#include "input/scan.h"

#if SCAN_VECTOR_KERNELS
#include <immintrin.h>

#define SCAN_TARGET __attribute__((target("avx2,bmi,popcnt")))

namespace {

typedef __m256i Vec;
enum { VEC_WIDTH = 32 };

// VEC_WIDTH bytes of all ones, then VEC_WIDTH zero bytes.
const char keep_mask[2 * VEC_WIDTH] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

SCAN_TARGET inline Vec load(const char *p) {
  return _mm256_loadu_si256((const __m256i *)p);
}
SCAN_TARGET inline void store(char *p, Vec v) {
  _mm256_storeu_si256((__m256i *)p, v);
}
SCAN_TARGET inline Vec no_bytes(void) {
  return _mm256_setzero_si256();
}
SCAN_TARGET inline uint64_t equal_bits(Vec v, char c) {
  return (uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)));
}
// Bytes from 0x80 on are negative as signed bytes.
SCAN_TARGET inline Vec below_space(Vec v) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v);
}
SCAN_TARGET inline uint64_t byte_bits(Vec v) {
  return (uint32_t)_mm256_movemask_epi8(v);
}
SCAN_TARGET inline Vec either(Vec a, Vec b) {
  return _mm256_or_si256(a, b);
}
SCAN_TARGET inline Vec fold_in_spaces(Vec acc, Vec v) {
  return _mm256_xor_si256(acc, _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')), v));
}
// White space: the space and the bytes from tab to carriage return.
SCAN_TARGET inline Vec fold_in(Vec acc, Vec v) {
  const Vec space = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '));
  const Vec controls = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('\t' - 1)),
                                        _mm256_cmpgt_epi8(_mm256_set1_epi8('\r' + 1), v));
  return _mm256_xor_si256(acc, _mm256_andnot_si256(_mm256_or_si256(space, controls), v));
}
SCAN_TARGET inline uint8_t fold_out(Vec acc) {
  __m128i half = _mm_xor_si128(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  half = _mm_xor_si128(half, _mm_srli_si128(half, 8));
  half = _mm_xor_si128(half, _mm_srli_si128(half, 4));
  half = _mm_xor_si128(half, _mm_srli_si128(half, 2));
  half = _mm_xor_si128(half, _mm_srli_si128(half, 1));
  return (uint8_t)_mm_cvtsi128_si32(half);
}
SCAN_TARGET inline Vec keep_first(Vec v, uint32_t k) {
  return _mm256_and_si256(v, load(keep_mask + VEC_WIDTH - k));
}

}  // namespace

#include "input/scan_vector.h"

const ScanKernels scan_avx2 = vector_kernel_set("avx2");
#endif
