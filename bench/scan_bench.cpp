// The scan kernels one at a time, for every kernel set the build holds: a
// plain and a quoted contract line copied as the reader takes it, checked,
// split at its commas, and a tab-separated one split at its tabs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "input/scan.h"
#include "rules.h"

namespace {

const char PLAIN_LINE[] =
    "57026,0154,5,4811548670459,C0000001,2,3,X,000.0,X,XX,2,01,100.0,01,F18,XXXXXXX,X,XX,XX,"
    "XXXX,20000525,20021016,8,17,100.0,XX,XX,XXXXX,XX,XX,XXXXX";

// Each comma becomes "," and the whole line gets an outer pair, so 57026,0154 turns into
// "57026","0154"; with 31 commas the quoted text is 64 characters longer than the plain one.
std::string quoted_line(void) {
  std::string quoted = "\"";
  for (const char *c = PLAIN_LINE; *c; ++c)
    quoted += *c == ',' ? std::string("\",\"") : std::string(1, *c);
  return quoted + "\"";
}

std::string tab_line(void) {
  std::string tabs = PLAIN_LINE;
  for (char &c : tabs) c = c == ',' ? '\t' : c;
  return tabs;
}

struct ScanLine {
  alignas(64) char bytes[SCAN_BUFFER_SIZE];
};

// The benchmark's argument is an index into scan_kernel_sets, put there by every_kernel_set, so it
// is within range.
const ScanKernels *kernels_of(const benchmark::State &state) {
  return scan_kernel_sets[state.range(0)];
}

void BM_CopyLine(benchmark::State &state) {
  const ScanKernels *kernels = kernels_of(state);
  static ScanLine block, line;
  // A second line follows the first, so that the block goes on after the line feed at which the
  // copy has to end.
  const std::string text = std::string(PLAIN_LINE) + "\n" + PLAIN_LINE + "\n";
  memcpy(block.bytes, text.data(), text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kernels->copy_line(line.bytes, sizeof line.bytes, block.bytes, text.size()));
    // Clearing is timed together with the copy. sizeof counts the closing NUL, so the length given
    // is the text plus one byte.
    kernels->clear_line(line.bytes, sizeof PLAIN_LINE);
  }
  state.SetLabel(kernels->name);
}

void BM_CheckCharacters(benchmark::State &state) {
  const ScanKernels *kernels = kernels_of(state);
  static ScanLine line;
  memcpy(line.bytes, PLAIN_LINE, sizeof PLAIN_LINE);
  for (auto _ : state)
    benchmark::DoNotOptimize(kernels->check_characters(line.bytes, sizeof PLAIN_LINE - 1, false));
  state.SetLabel(kernels->name);
}

void split_comma_line(benchmark::State &state, const std::string &text) {
  const ScanKernels *kernels = kernels_of(state);
  static ScanLine line;
  static FLD rows[SCAN_MAX_FIELDS];
  uint32_t ends[SCAN_MAX_FIELDS];
  const FieldSlots slots = {rows, ends};
  // The static buffer is shared by the plain and quoted runs of every kernel set, and the copy
  // below brings no NUL with it. Without this, a plain line could be followed by the tail of a
  // longer quoted one.
  memset(line.bytes, 0, sizeof line.bytes);
  for (auto _ : state) {
    // The text is put in afresh so that each split starts from the same bytes, whatever the last
    // one wrote over them; the time shown includes this copy.
    memcpy(line.bytes, text.data(), text.size());
    benchmark::DoNotOptimize(kernels->split_comma(line.bytes, 32, 32, slots));
  }
  state.SetLabel(kernels->name);
}

void BM_SplitComma(benchmark::State &state) {
  split_comma_line(state, PLAIN_LINE);
}

void BM_SplitCommaQuoted(benchmark::State &state) {
  split_comma_line(state, quoted_line());
}

void BM_SplitTab(benchmark::State &state) {
  const ScanKernels *kernels = kernels_of(state);
  static ScanLine line;
  static FLD rows[SCAN_MAX_FIELDS];
  const std::string text = tab_line();
  memset(line.bytes, 0, sizeof line.bytes);
  for (auto _ : state) {
    memcpy(line.bytes, text.data(), text.size());
    benchmark::DoNotOptimize(kernels->split_tab(line.bytes, 32, rows));
  }
  state.SetLabel(kernels->name);
}

// Every set the processor runs; the others are named once on standard error.
void every_kernel_set(benchmark::internal::Benchmark *b) {
  // Apply calls this function once for each benchmark registered below, and the flag keeps the
  // message from being repeated each time.
  static bool said;
  for (size_t k = 0; k < scan_kernel_set_count; ++k) {
    if (scan_kernels_run_here(scan_kernel_sets[k]))
      b->Arg((int64_t)k);
    else if (!said)
      fprintf(stderr,
              "scan_bench: the %s kernels are not run: this processor lacks their instructions\n",
              scan_kernel_sets[k]->name);
  }
  // Set only after the loop, so that the first call names every set that is left out, not just the
  // first.
  said = true;
}

BENCHMARK(BM_CopyLine)->Apply(every_kernel_set);
BENCHMARK(BM_CheckCharacters)->Apply(every_kernel_set);
BENCHMARK(BM_SplitComma)->Apply(every_kernel_set);
BENCHMARK(BM_SplitCommaQuoted)->Apply(every_kernel_set);
BENCHMARK(BM_SplitTab)->Apply(every_kernel_set);

}  // namespace
