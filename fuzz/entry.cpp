// The libFuzzer entry of one target (FUZZ_TARGET_NAME, set by the build).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "targets.h"

// The engine ends the process through exit(). The fuzz executables are
// linked with --wrap=exit, so that in a forked child exit() ends the child
// at once with its status, and the parent's exit handlers (libFuzzer's would
// take the child's end for a crash of the target) do not run there.
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (fuzz_in_child) fuzz_child_exit(status);
  __real_exit(status);
}

// A sanitizer report aborts, in the fuzzing process and in its children
// alike, so that a child's report always shows as a signal to the parent.
extern "C" const char *__asan_default_options() {
  return "abort_on_error=1";
}
extern "C" const char *__ubsan_default_options() {
  return "abort_on_error=1:halt_on_error=1";
}

static const FuzzTargetEntry *target;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_set_data_dirs(FUZZ_SOURCE_DATA_DIR, FUZZ_BUILD_DATA_DIR);
  target = find_fuzz_target(FUZZ_TARGET_NAME);
  if (!target) {
    fprintf(stderr, "no fuzz target named %s\n", FUZZ_TARGET_NAME);
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (!target->run(data, size)) {
    fprintf(stderr, "fuzz target %s: %s\n", target->name, fuzz_failure());
    abort();
  }
  return 0;
}
