// The kernels on sixteen bytes at a time (SSE2, in every x86-64 build).
#include "input/scan.h"

#if SCAN_VECTOR_KERNELS
#include <emmintrin.h>

#define SCAN_TARGET

namespace {

typedef __m128i Vec;
enum { VEC_WIDTH = 16 };

// VEC_WIDTH bytes of all ones, then VEC_WIDTH zero bytes.
const char keep_mask[2 * VEC_WIDTH] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1};

inline Vec load(const char *p) {
  return _mm_loadu_si128((const __m128i *)p);
}
inline void store(char *p, Vec v) {
  _mm_storeu_si128((__m128i *)p, v);
}
inline Vec no_bytes(void) {
  return _mm_setzero_si128();
}
inline uint64_t equal_bits(Vec v, char c) {
  return (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
}
// Bytes from 0x80 on are negative as signed bytes.
SCAN_TARGET inline Vec below_space(Vec v) {
  return _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
}
SCAN_TARGET inline uint64_t byte_bits(Vec v) {
  return (uint32_t)_mm_movemask_epi8(v);
}
SCAN_TARGET inline Vec either(Vec a, Vec b) {
  return _mm_or_si128(a, b);
}
SCAN_TARGET inline Vec fold_in_spaces(Vec acc, Vec v) {
  return _mm_xor_si128(acc, _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), v));
}
// White space: the space and the bytes from tab to carriage return.
inline Vec fold_in(Vec acc, Vec v) {
  const Vec space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
  const Vec controls = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('\t' - 1)),
                                     _mm_cmplt_epi8(v, _mm_set1_epi8('\r' + 1)));
  return _mm_xor_si128(acc, _mm_andnot_si128(_mm_or_si128(space, controls), v));
}
inline uint8_t fold_out(Vec acc) {
  acc = _mm_xor_si128(acc, _mm_srli_si128(acc, 8));
  acc = _mm_xor_si128(acc, _mm_srli_si128(acc, 4));
  acc = _mm_xor_si128(acc, _mm_srli_si128(acc, 2));
  acc = _mm_xor_si128(acc, _mm_srli_si128(acc, 1));
  return (uint8_t)_mm_cvtsi128_si32(acc);
}
inline Vec keep_first(Vec v, uint32_t k) {
  return _mm_and_si128(v, load(keep_mask + VEC_WIDTH - k));
}

}  // namespace

#include "input/scan_vector.h"

const ScanKernels scan_sse2 = vector_kernel_set("sse2");
#endif
