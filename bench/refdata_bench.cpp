// Reference data: membership tests on short and long lists (with and
// without the lookup index), and loading a postcode file of realistic size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine.h"
#include "refdata/refdata.h"

namespace {

void quiet_engine(void) {
  record_definition = &contract_definition;
  reset_run_options();
  run_options.batch_mode = 1;  // no loading messages
}

// The i-th of a run of distinct postcode-like codes ("AB12 3CD").
std::string postcode(uint32_t i) {
  char text[16];
  snprintf(text, sizeof text, "%c%c%u %u%c%c", 'A' + i % 26, 'A' + i / 26 % 26, i / 676 % 100,
           i / 67600 % 10, 'A' + i / 676000 % 26, 'A' + i % 7);
  return text;
}

// One list per size and kind, built once and kept for all runs.
const ValidEntryList &list_of(uint32_t size, bool indexed) {
  static std::map<std::pair<uint32_t, bool>, ValidEntryList> lists;
  ValidEntryList &list = lists[{size, indexed}];
  if (list.count == 0 && size > 0) {
    quiet_engine();
    for (uint32_t i = 0; i < size; ++i)
      add_valid_entry(&list, postcode(i).c_str(), store_settings());
    trim_valid_entries(&list, store_settings());
    if (indexed) build_entry_index(&list);
  }
  return list;
}

// Half the probes are entries (spread over the list), half are not.
void lookups(benchmark::State &state, bool indexed) {
  const uint32_t size = (uint32_t)state.range(0);
  const ValidEntryList &list = list_of(size, indexed);
  std::vector<std::string> probes;
  for (uint32_t k = 0; k < 64; ++k) {
    probes.push_back(postcode((uint32_t)((uint64_t)k * 7919 % size)));
    probes.push_back(postcode((uint32_t)((uint64_t)k * 7919 % size)) + "X");
  }
  size_t next = 0, found = 0;
  for (auto _ : state) {
    found += list_contains(&list, probes[next].c_str());
    next = (next + 1) % probes.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

void BM_ListContainsIndexed(benchmark::State &state) {
  lookups(state, true);
}
void BM_ListContainsScan(benchmark::State &state) {
  lookups(state, false);
}
BENCHMARK(BM_ListContainsIndexed)->Arg(8)->Arg(200)->Arg(5000)->Arg(1800000);
BENCHMARK(BM_ListContainsScan)->Arg(8)->Arg(200)->Arg(5000);

// Building the index of a loaded list, the part of loading that a lookup
// index adds.
void BM_BuildEntryIndex(benchmark::State &state) {
  ValidEntryList list = list_of((uint32_t)state.range(0), false);
  for (auto _ : state) {
    build_entry_index(&list);
    benchmark::DoNotOptimize(list.index);
  }
  drop_entry_index(&list);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildEntryIndex)->Arg(5000)->Arg(1800000)->Unit(benchmark::kMillisecond);

// Postcode files of the given numbers of lines, each in a temporary
// directory, written once and removed when the benchmarks end.
struct PostcodeFiles {
  std::map<uint32_t, std::string> dirs;
  ~PostcodeFiles() {
    for (const auto &entry : dirs) {
      unlink((entry.second + "/postcode.csv").c_str());
      rmdir(entry.second.c_str());
    }
  }
};

std::string postcode_file_dir(uint32_t lines) {
  static PostcodeFiles files;
  std::string &dir = files.dirs[lines];
  if (!dir.empty()) return dir;
  char pattern[] = "/tmp/dorv-bench-XXXXXX";
  if (!mkdtemp(pattern)) abort();
  dir = pattern;
  FILE *file = fopen((dir + "/postcode.csv").c_str(), "w");
  if (!file) abort();
  for (uint32_t i = 0; i < lines; ++i) fprintf(file, ",%s,Town %u\n", postcode(i).c_str(), i % 97);
  fclose(file);
  return dir;
}

void BM_LoadPostcodes(benchmark::State &state) {
  const uint32_t lines = (uint32_t)state.range(0);
  const std::string dir = postcode_file_dir(lines);
  char previous[4096];
  if (!getcwd(previous, sizeof previous) || chdir(dir.c_str()) != 0) abort();
  quiet_engine();
  for (auto _ : state) {
    load_postcodes(load_settings());
    state.PauseTiming();
    // The texts stay in the string store (it never frees); the list goes.
    drop_entry_index(&postcodes);
    free(postcodes.entries);
    postcodes = ValidEntryList{};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * lines);
  if (chdir(previous) != 0) abort();
}
BENCHMARK(BM_LoadPostcodes)->Arg(5000)->Arg(1800000)->Unit(benchmark::kMillisecond);

}  // namespace
