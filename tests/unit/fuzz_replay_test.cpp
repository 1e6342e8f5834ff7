// Replays every input kept for the fuzz targets, the seed corpora in
// fuzz/corpus/<target>/ and the inputs of past findings in
// fuzz/regressions/<target>/, through the fuzz targets' own code, so that an
// input takes exactly the path that it once crashed on. Each replay runs in a
// child process of its own (a death test), away from the state of the other
// tests.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../fuzz/targets.cpp"
#include "e2e.h"

namespace {

struct ReplayInput {
  std::string kind;  // "corpus" or "regressions"
  std::string target;
  std::string file;
};

std::string fuzz_dir() {
  return source_data_dir() + "/../fuzz";
}

std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<ReplayInput> replay_inputs() {
  std::vector<ReplayInput> inputs;
  for (const char *kind : {"corpus", "regressions"}) {
    const std::string base = fuzz_dir() + "/" + kind;
    for (const std::string &target : names_in(base))
      for (const std::string &file : names_in(base + "/" + target))
        inputs.push_back({kind, target, file});
  }
  return inputs;
}

std::string input_path(const ReplayInput &input) {
  return fuzz_dir() + "/" + input.kind + "/" + input.target + "/" + input.file;
}

// Runs in the death test's child: exit status 0 when the target behaved.
[[noreturn]] void replay(const ReplayInput &input) {
  std::ifstream in(input_path(input), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  const FuzzTargetEntry *target = find_fuzz_target(input.target.c_str());
  if (!target) {
    fprintf(stderr, "no fuzz target %s\n", input.target.c_str());
    _exit(2);
  }
  fuzz_set_data_dirs(source_data_dir().c_str(), build_data_dir().c_str());
  const bool ok = target->run((const uint8_t *)data.data(), data.size());
  if (!ok) fprintf(stderr, "%s\n", fuzz_failure());
  remove_scratch();
  fflush(nullptr);
  _exit(ok ? 0 : 1);
}

class FuzzReplayDeathTest : public testing::TestWithParam<ReplayInput> {};

TEST_P(FuzzReplayDeathTest, TargetBehaves) {
  EXPECT_EXIT(replay(GetParam()), testing::ExitedWithCode(0), "") << input_path(GetParam());
}

std::string replay_name(const testing::TestParamInfo<ReplayInput> &info) {
  std::string name = info.param.kind + "_" + info.param.target + "_" + info.param.file;
  for (char &c : name)
    if (!isalnum((unsigned char)c)) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplayDeathTest, testing::ValuesIn(replay_inputs()),
                         replay_name);

}  // namespace
