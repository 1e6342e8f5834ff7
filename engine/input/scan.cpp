// The choice of the scan kernels: once, at the start of the process, by what
// the processor reports.
#include "input/scan.h"

#if SCAN_VECTOR_KERNELS
const ScanKernels *const scan_kernel_sets[] = {&scan_scalar, &scan_sse2, &scan_avx2};
#else
const ScanKernels *const scan_kernel_sets[] = {&scan_scalar};
#endif
const size_t scan_kernel_set_count = sizeof scan_kernel_sets / sizeof *scan_kernel_sets;

#if SCAN_VECTOR_KERNELS
// The processor's report also tells whether the system saves the registers
// of AVX2 code.
static bool processor_has_avx2(void) {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}
#endif

bool scan_kernels_run_here(const ScanKernels *kernels) {
#if SCAN_VECTOR_KERNELS
  if (kernels == &scan_avx2) return processor_has_avx2();
#endif
  (void)kernels;
  return true;  // the scalar kernels; SSE2 is in the build's own instruction set
}

// A build with DORV_SCALAR_SCAN (a test of the scalar kernels in the whole
// engine) takes the scalar kernels wherever it runs.
#if SCAN_VECTOR_KERNELS && !defined(DORV_SCALAR_SCAN)
static const ScanKernels *best_kernels(void) {
  return scan_kernels_run_here(&scan_avx2) ? &scan_avx2 : &scan_sse2;
}
#else
static const ScanKernels *best_kernels(void) {
  return &scan_scalar;
}
#endif

const ScanKernels *const scan_kernels = best_kernels();
