// Fuzz targets of the engine and of both programs.
//
// Each target takes the bytes of one input and returns true when the code
// under test behaved: no crash, no sanitizer report, a defined exit status,
// no file written outside the work directory and no input file changed.
// A sanitizer report inside the calling process ends it at once; code that
// can end the process (the whole run, the loaders, which stop through
// exit()) runs in a forked child whose end the parent judges.
//
// The libFuzzer entries (entry.cpp) abort on a false result; the unit test
// that replays fuzz/corpus and fuzz/regressions reports it as a failure.
#pragma once

#include <cstddef>
#include <cstdint>

typedef bool (*FuzzTarget)(const uint8_t *data, size_t size);

struct FuzzTargetEntry {
  const char *name;  // also the directory name under fuzz/corpus and fuzz/regressions
  FuzzTarget run;
};

extern const FuzzTargetEntry fuzz_targets[];
extern const size_t fuzz_target_count;

// The target of that name, or null.
const FuzzTargetEntry *find_fuzz_target(const char *name);

// Where the shipped reference data (data/ of the sources) and the built rule
// text files (data/ of the build) lie. Set once, before the first input.
void fuzz_set_data_dirs(const char *source_data_dir, const char *build_data_dir);

// Why the last target returned false.
const char *fuzz_failure(void);

// True inside a forked child: its exit must not run the parent's exit
// handlers (libFuzzer's would report the child's normal end as a crash).
extern bool fuzz_in_child;
// Ends a forked child with the status, handing its coverage to the parent.
[[noreturn]] void fuzz_child_exit(int status);
