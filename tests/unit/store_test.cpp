// The string store and list growth: block fitting, list growth and its
// statistics, trimming, the lookup index, and the memory-failure stops.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine_fixture.h"
#include "refdata/refdata.h"

namespace {

// Each sequence starts with a text of 127 characters, which takes a fresh
// block and fills it exactly, so the next text always starts a block.
struct FitCase {
  std::vector<size_t> lengths;
  std::vector<int> follows;  // per text after the first: the text it is
                             // stored right behind, or -1 for a new block
};

TEST(StringStore, StrictFitTest) {
  const FitCase cases[] = {
      {{127, 60, 60, 4}, {-1, 1, 2}},     // 122 + 4 + 1 = 127 < 128
      {{127, 60, 60, 5}, {-1, 1, -1}},    // 122 + 5 + 1 = 128: new block
      {{127, 127, 0}, {-1, -1}},          // a full block takes nothing more
      {{127, 0, 0}, {-1, 1}},             // empty texts take a byte each
      {{127, 60, 200, 60}, {-1, -1, 1}},  // 200 gets a block of its own size
      {{127, 128, 1}, {-1, -1}},          // so does 128, the step itself
  };
  engine_reset(&contract_definition);
  for (const FitCase &c : cases) {
    std::vector<const char *> stored;
    std::vector<std::string> texts;
    for (size_t i = 0; i < c.lengths.size(); ++i) {
      texts.push_back(std::string(c.lengths[i], (char)('a' + i)));
      stored.push_back(stralloc(texts.back().c_str(), store_settings()));
    }
    for (size_t i = 1; i < stored.size(); ++i) {
      const int follows = c.follows[i - 1];
      for (size_t k = 0; k < i; ++k) {
        bool behind_k = stored[i] == stored[k] + texts[k].size() + 1;
        EXPECT_EQ(behind_k, (int)k == follows) << "text " << i << " of case " << &c - cases;
      }
    }
    // Texts stored earlier keep their addresses and contents.
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], texts[i]);
  }
}

TEST(StringStore, DebugNineTracesEveryText) {
  const struct {
    uint32_t level;
    const char *expected;
  } cases[] = {{9, "stralloc: A100\n"}, {10, "stralloc: A100\n"}, {8, ""}, {0, ""}};
  for (const auto &c : cases) {
    engine_reset(&contract_definition);
    run_options.debug_level = c.level;
    testing::internal::CaptureStdout();
    stralloc("A100", store_settings());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << "-d" << c.level;
    if (c.level >= 9) {
      EXPECT_STREQ(run_state.message_text, "stralloc: A100");
    }
  }
}

TEST(ValidEntryLists, GrowByTheStepAndCount) {
  engine_reset(&contract_definition);
  load_statistics = LoadStatistics{};
  ValidEntryList list{};
  const struct {
    uint32_t count, capacity, reallocations;
  } after[] = {{1, 128, 0},   {128, 128, 0}, {129, 256, 1},
               {256, 256, 1}, {257, 384, 2}, {300, 384, 2}};
  std::vector<std::string> texts;
  size_t next = 0;
  for (const auto &a : after) {
    while (list.count < a.count) {
      texts.push_back(std::to_string(10000 + list.count));  // five characters
      add_valid_entry(&list, texts.back().c_str(), store_settings());
    }
    EXPECT_EQ(list.capacity, a.capacity) << "after " << a.count;
    EXPECT_EQ(load_statistics.reallocations, a.reallocations) << "after " << a.count;
    ++next;
  }
  EXPECT_EQ(load_statistics.entries, 300u);
  EXPECT_EQ(load_statistics.bytes, 2700u);
  for (uint32_t i = 0; i < list.count; ++i) ASSERT_EQ(list.entries[i], texts[i]) << i;
  trim_valid_entries(&list, store_settings());
  EXPECT_EQ(list.count, 300u);
  EXPECT_EQ(list.capacity, 300u);
  for (uint32_t i = 0; i < list.count; ++i) ASSERT_EQ(list.entries[i], texts[i]) << i;
}

TEST(ValidEntryLists, OtherStepsGrowByThemToo) {
  const struct {
    uint32_t step, entries, capacity, reallocations;
  } cases[] = {{1, 5, 5, 4}, {3, 7, 9, 2}, {1000, 1000, 1000, 0}, {1000, 1001, 2000, 1}};
  for (const auto &c : cases) {
    engine_reset(&contract_definition);
    run_options.allocation_step = c.step;
    load_statistics = LoadStatistics{};
    ValidEntryList list{};
    for (uint32_t i = 0; i < c.entries; ++i) add_valid_entry(&list, "x", store_settings());
    EXPECT_EQ(list.capacity, c.capacity) << "step " << c.step;
    EXPECT_EQ(load_statistics.reallocations, c.reallocations) << "step " << c.step;
    EXPECT_EQ(load_statistics.bytes, 5 * c.entries);
  }
}

TEST(ValidEntryLists, IndexAnswersLikeTheScan) {
  engine_reset(&contract_definition);
  ValidEntryList list{};
  const char *entries[] = {"01", "02", "01", "", "AB10 1AA", "ab10 1aa", "1\n"};
  for (const char *e : entries) add_valid_entry(&list, e, store_settings());
  const char *probes[] = {"01",
                          "02",
                          "",
                          "AB10 1AA",
                          "ab10 1aa",
                          "1\n",
                          "1",
                          "010",
                          "01 ",
                          "03",
                          "XXXX",
                          "1234567",
                          "\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0",
                          "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  // The list above (it has an eight-character code) and a short list of
  // short codes, looked up another way.
  ValidEntryList short_list{};
  for (const char *e : {"01", "", "1234567", "XXXX", "1\n"})
    add_valid_entry(&short_list, e, store_settings());
  for (ValidEntryList *l : {&list, &short_list}) {
    std::vector<bool> scanned;
    for (const char *p : probes) scanned.push_back(list_contains(l, p));
    build_entry_index(l);
    ASSERT_NE(l->index, nullptr);
    for (size_t i = 0; i < sizeof probes / sizeof *probes; ++i)
      EXPECT_EQ(list_contains(l, probes[i]), scanned[i]) << "'" << probes[i] << "'";
  }
  EXPECT_EQ(list.count, 7u);  // the list keeps its duplicates
  // Adding to an indexed list drops the index, and the scan finds the new entry.
  add_valid_entry(&list, "03", store_settings());
  EXPECT_EQ(list.index, nullptr);
  EXPECT_TRUE(list_contains(&list, "03"));
  // A long list: every entry is found, nothing else is.
  ValidEntryList many{};
  char text[16];
  for (int i = 0; i < 5000; ++i)
    snprintf(text, sizeof text, "C%04d", i), add_valid_entry(&many, text, store_settings());
  build_entry_index(&many);
  for (int i = 0; i < 5000; ++i) {
    snprintf(text, sizeof text, "C%04d", i);
    ASSERT_TRUE(list_contains(&many, text)) << text;
    snprintf(text, sizeof text, "D%04d", i);
    ASSERT_FALSE(list_contains(&many, text)) << text;
  }
}

// Memory failures: the address space of the child that the death test
// forks is limited, so that the step-sized allocations cannot succeed.
void limit_memory_and_reset(uint32_t step, bool batch) {
  engine_reset(&contract_definition);
  snprintf(run_state.program_name, sizeof run_state.program_name, "57026");
  run_options.allocation_step = step;
  run_options.batch_mode = batch;
  struct rlimit limit = {1u << 30, 1u << 30};
  setrlimit(RLIMIT_AS, &limit);
}

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "address space limits break the sanitizer"
#else
#define SKIP_UNDER_ASAN() (void)0
#endif

// Whether the limit reaches this process: an emulator that runs the tests
// for another processor (qemu-user) accepts it and keeps its own address
// space. A child tries an allocation beyond it.
bool address_space_limit_applies(void) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit = {1u << 30, 1u << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(1);
    void *volatile block = malloc((size_t)3 << 30);
    _exit(block ? 1 : 0);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST(StoreDeathTest, MemoryFailuresStopWithInternalErrorSix) {
  SKIP_UNDER_ASAN();
  if (!address_space_limit_applies())
    GTEST_SKIP() << "an address-space limit does not reach this process (an emulator?)";
  const uint32_t step = 500000000;  // 4 GB of slots, 0.5 GB per text block
  EXPECT_EXIT(
      {
        limit_memory_and_reset(step * 3, false);
        stralloc("A100", store_settings());
      },
      testing::ExitedWithCode(255),
      "^stralloc Failed allocating 1500000000 bytes.\n57026- Internal Error: #6\n$");
  EXPECT_EXIT(
      {
        limit_memory_and_reset(step, false);
        ValidEntryList list{};
        add_valid_entry(&list, "A100", store_settings());
      },
      testing::ExitedWithCode(255),
      "^Failed allocating 2000000000 bytes.\n57026- Internal Error: #6\n$");
  EXPECT_EXIT(
      {
        limit_memory_and_reset(1, false);
        ValidEntryList list{};
        add_valid_entry(&list, "A100", store_settings());
        run_options.allocation_step = step;
        add_valid_entry(&list, "A200", store_settings());
      },
      testing::ExitedWithCode(255),
      "^Failed reallocating 2000000004 bytes.\n57026- Internal Error: #6\n$");
  // Batch mode writes nothing here and ends with the code itself.
  EXPECT_EXIT(
      {
        limit_memory_and_reset(step, true);
        ValidEntryList list{};
        add_valid_entry(&list, "A100", store_settings());
      },
      testing::ExitedWithCode(6), "^00000000 #############    ### ######## 6      ####   #\n$");
}

}  // namespace
