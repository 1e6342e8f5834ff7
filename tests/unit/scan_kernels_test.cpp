// Every vector kernel against the scalar one, on lines that put the bytes
// that matter (line feeds, illegal bytes, tabs, quotes, separators, NUL) at
// every position relative to the 16-, 32- and 64-byte blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "input/scan.h"
#include "rules.h"

namespace {

struct KernelLine {
  alignas(64) char bytes[SCAN_BUFFER_SIZE];
};

TEST(ScanKernels, TheChosenSetIsOneOfThemAndRunsHere) {
  bool listed = false;
  for (size_t k = 0; k < scan_kernel_set_count; ++k) listed |= scan_kernel_sets[k] == scan_kernels;
  EXPECT_TRUE(listed);
  EXPECT_TRUE(scan_kernels_run_here(scan_kernels)) << scan_kernels->name;
  EXPECT_STREQ(scan_kernel_sets[0]->name, "scalar");
}

// The kernel sets to check: all but the scalar one, the reference. A set
// whose instructions the processor lacks is skipped, saying so.
std::vector<const ScanKernels *> vector_kernel_sets() {
  return std::vector<const ScanKernels *>(scan_kernel_sets + 1,
                                          scan_kernel_sets + scan_kernel_set_count);
}

class VectorKernels : public testing::TestWithParam<const ScanKernels *> {
 protected:
  void SetUp() override {
    if (!scan_kernels_run_here(kernels))
      GTEST_SKIP() << "the " << kernels->name
                   << " kernels are not run: this processor lacks their instructions";
  }
  const ScanKernels *const kernels = GetParam();
};

// A line read: the bytes up to the line feed copied, nothing past the room
// written, the same line end found and text checked in place, and a cleared
// line left all NUL.
TEST_P(VectorKernels, LineCopiedAlike) {
  std::mt19937 random(18);
  static KernelLine source, got, want;
  const char special[] = {' ',  '\r', '\t', '\0',       0x01,       0x1F,
                          0x7F, ',',  '"',  (char)0x80, (char)0xFF, '"'};
  for (uint32_t offset = 0; offset < 64; ++offset)
    for (uint32_t n = 1; n <= 140; ++n)
      for (uint32_t feed = 0; feed <= n; feed += 1 + (feed > 70 ? 3 : 0)) {
        char *from = source.bytes + offset;
        for (uint32_t k = 0; k < n + 40; ++k)
          from[k] =
              random() % 16 ? (char)('a' + random() % 26) : special[random() % sizeof special];
        if (feed < n) from[feed] = '\n';
        if (feed > 0 && random() % 2) from[feed - 1] = '\r';
        if (random() % 4 == 0 && feed + 1 < n) from[feed + 1 + random() % (n - feed - 1)] = '\n';
        from[n] = '\n';  // just past the bytes given: never taken
        const uint32_t at = random() % 40, room = n + random() % 40;
        memset(got.bytes, 0, sizeof got.bytes);
        memset(want.bytes, 0, sizeof want.bytes);
        const size_t taken = kernels->copy_line(got.bytes + at, room, from, n);
        ASSERT_EQ(taken, scan_scalar.copy_line(want.bytes + at, room, from, n))
            << kernels->name << " offset " << offset << " n " << n << " feed " << feed;
        ASSERT_EQ(memcmp(got.bytes, want.bytes, sizeof got.bytes), 0) << kernels->name;
        for (bool commas : {true, false}) {
          LineScan want_scan, got_scan;
          const uint32_t want_taken = commas ? scan_scalar.find_comma_line(from, n, want_scan)
                                             : scan_scalar.find_line(from, n, want_scan);
          ASSERT_EQ(want_taken, taken == n && from[n - 1] != '\n' ? 0 : taken) << n;
          const uint32_t got_taken = commas ? kernels->find_comma_line(from, n, got_scan)
                                            : kernels->find_line(from, n, got_scan);
          const std::string where = std::string(kernels->name) + " n " + std::to_string(n);
          ASSERT_EQ(got_taken, want_taken) << where;
          if (want_taken == 0) continue;
          ASSERT_EQ(got_scan.clean, want_scan.clean) << where;
          ASSERT_EQ(got_scan.folded, want_scan.folded) << where;
          ASSERT_EQ(got_scan.separators, want_scan.separators) << where;
          ASSERT_EQ(got_scan.quote_error, want_scan.quote_error) << where;
        }
        memset(got.bytes, 'x', sizeof got.bytes);
        kernels->clear_line(got.bytes, n);
        for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(got.bytes[k], '\0') << kernels->name;
      }
}

TEST_P(VectorKernels, NulBitsAlike) {
  std::mt19937 random(81);
  static KernelLine line;
  for (uint32_t round = 0; round < 20000; ++round) {
    for (uint32_t k = 0; k < SCAN_BLOCK; ++k) line.bytes[k] = (char)(random() % 4 ? 'a' : 0);
    line.bytes[round % SCAN_BLOCK] = '\0';
    ASSERT_EQ(kernels->nul_bits(line.bytes), scan_scalar.nul_bits(line.bytes)) << kernels->name;
  }
}

TEST_P(VectorKernels, CharacterCheckAlike) {
  std::mt19937 random(1818);
  static KernelLine line;
  const uint8_t special[] = {0x00, '\t', '\n', '\v', '\f', '\r', 0x1F, ' ', 0x7F, 0x80, 0xFF, 0x9F};
  for (uint32_t round = 0; round < 40000; ++round) {
    const uint32_t n = round % 7 == 0 ? random() % 4095 : random() % 140;
    memset(line.bytes, 0, sizeof line.bytes);
    for (uint32_t k = 0; k < n; ++k) line.bytes[k] = (char)(0x20 + random() % 0x60);
    // One to three special bytes, the first at each position in turn.
    const uint32_t specials = n == 0 ? 0 : 1 + random() % 3;
    for (uint32_t s = 0; s < specials; ++s) {
      const uint32_t at = s == 0 ? round % n : random() % n;
      line.bytes[at] = (char)special[random() % sizeof special];
    }
    // What lies past the line must not count.
    for (uint32_t k = n; k < n + 64 && k < SCAN_BUFFER_SIZE; ++k)
      line.bytes[k] = (char)(random() % 3 == 0 ? '\t' : 0x80);
    for (bool tab_legal : {false, true}) {
      const CharacterScan got = kernels->check_characters(line.bytes, n, tab_legal);
      const CharacterScan want = scan_scalar.check_characters(line.bytes, n, tab_legal);
      ASSERT_EQ(got.first_illegal, want.first_illegal) << kernels->name << " round " << round;
      ASSERT_EQ(got.folded, want.folded) << kernels->name << " round " << round;
    }
  }
}

struct SplitOutcome {
  CommaScan scan;
  int32_t counted;  // count_comma on the line before the split
  FLD rows[SCAN_MAX_FIELDS];
  uint32_t ends[SCAN_MAX_FIELDS];
  KernelLine line;
};

SplitOutcome split_with(const ScanKernels *kernels, const std::string &text, uint32_t field_count,
                        uint32_t entries) {
  SplitOutcome out;
  memset(&out, 0, sizeof out);
  memcpy(out.line.bytes, text.data(), text.size());
  out.counted = kernels->count_comma(out.line.bytes, field_count);
  const FieldSlots slots = {out.rows, out.ends};
  out.scan = kernels->split_comma(out.line.bytes, field_count, entries, slots);
  return out;
}

// Random lines over the bytes the split looks at; a few of them run up to
// the end of the buffer, and some are quoted records of the usual shape.
std::string random_split_line(std::mt19937 &random, uint32_t round) {
  const char alphabet[] = {'a', 'b', ',', ',', ',', '"', '"', '\r', '\n', ' ', '\0'};
  std::string text;
  if (round % 3 == 0) {
    const uint32_t fields = 1 + random() % 40;
    for (uint32_t f = 0; f < fields; ++f) {
      if (f > 0) text += ',';
      std::string value(random() % 12, 'x');
      if (random() % 2) value = "\"" + value + "\"";
      text += value;
    }
    if (!text.empty() && random() % 4 == 0)
      text[random() % text.size()] = alphabet[random() % sizeof alphabet];
  } else {
    const size_t length = random() % (round % 50 == 0 ? SCAN_BUFFER_SIZE : 200);
    for (size_t k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
    if (random() % 8 == 0 && length > 0) text[random() % length] = '\0';
  }
  if (text.size() > SCAN_BUFFER_SIZE - 1) text.resize(SCAN_BUFFER_SIZE - 1);
  return text;
}

// The same outcome, from the count to the last byte of the buffer; each
// set's count without the split is the split's, and so is the count from
// what the search for the line feed after the text finds in a clean text.
void expect_split_alike(const ScanKernels *kernels, const std::string &text) {
  // The line feed is followed by the bytes that matter to the scan, as the
  // next line in a block is.
  static KernelLine with_feed;
  for (uint32_t k = 0; k < SCAN_BUFFER_SIZE; ++k) with_feed.bytes[k] = ",\"\n\r a"[k % 6];
  memcpy(with_feed.bytes, text.data(), text.size());
  with_feed.bytes[text.size()] = '\n';
  LineScan got_scan, want_scan;
  const uint32_t got_taken = kernels->find_comma_line(with_feed.bytes, SCAN_BUFFER_SIZE, got_scan);
  const uint32_t want_taken =
      scan_scalar.find_comma_line(with_feed.bytes, SCAN_BUFFER_SIZE, want_scan);
  ASSERT_EQ(got_taken, want_taken) << kernels->name << " line " << text;
  ASSERT_EQ(got_scan.clean, want_scan.clean) << kernels->name << " line " << text;
  ASSERT_EQ(got_scan.folded, want_scan.folded) << kernels->name << " line " << text;
  ASSERT_EQ(got_scan.separators, want_scan.separators) << kernels->name << " line " << text;
  ASSERT_EQ(got_scan.quote_error, want_scan.quote_error) << kernels->name << " line " << text;
  const bool whole_and_clean = want_scan.clean && want_taken == text.size() + 1;
  const uint32_t layouts[][2] = {{32, 32}, {32, 3}, {23, 23}, {2, 2}, {1, 1}, {32, 0}, {64, 64}};
  for (const auto &layout : layouts) {
    const SplitOutcome got = split_with(kernels, text, layout[0], layout[1]);
    const SplitOutcome want = split_with(&scan_scalar, text, layout[0], layout[1]);
    const std::string where =
        std::string(kernels->name) + " fields " + std::to_string(layout[0]) + " line " + text;
    ASSERT_EQ(got.scan.count, want.scan.count) << where;
    ASSERT_EQ(got.scan.started, want.scan.started) << where;
    ASSERT_EQ(want.counted, want.scan.count) << "scalar " << where;
    ASSERT_EQ(got.counted, want.scan.count) << where;
    if (whole_and_clean) {
      ASSERT_EQ(counted_comma_fields(want_scan.separators, want_scan.quote_error, layout[0]),
                want.scan.count)
          << where;
    }
    ASSERT_EQ(memcmp(got.line.bytes, want.line.bytes, SCAN_BUFFER_SIZE), 0) << where;
    // Nothing but the starts of the rows is written.
    ASSERT_EQ(memcmp(got.rows, want.rows, sizeof got.rows), 0) << where;
    for (uint32_t f = 0; f < want.scan.started; ++f) {
      ASSERT_EQ(got.rows[f].start, want.rows[f].start) << where << " field " << f;
      ASSERT_EQ(got.ends[f], want.ends[f]) << where << " field " << f;
    }
  }
}

TEST_P(VectorKernels, CommaSplitAlike) {
  std::mt19937 random(20261221);
  for (uint32_t round = 0; round < 30000; ++round) {
    expect_split_alike(kernels, random_split_line(random, round));
    if (testing::Test::HasFatalFailure()) return;
  }
  // Each separator, quote and line end moved across the block boundaries.
  for (const char *shape : {"x,\"y\",z", "\"x\",\"\",z\"", "x\"y\"z", "x,\"", "\",\","}) {
    for (uint32_t at = 0; at < 3 * SCAN_BLOCK; ++at) {
      std::string text(at, 'a');
      for (uint32_t k = 0; k < at; k += 7) text[k] = ',';
      expect_split_alike(kernels, text + shape + std::string(70, 'b'));
      expect_split_alike(kernels, text + shape + std::string(140, 'b'));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST_P(VectorKernels, TabSplitAlike) {
  std::mt19937 random(1816);
  const char alphabet[] = {'a', 'b', '\t', '\t', ' ', '\0'};
  static KernelLine got, want;
  for (uint32_t round = 0; round < 20000; ++round) {
    const size_t length = random() % (round % 50 == 0 ? SCAN_BUFFER_SIZE : 200);
    memset(want.bytes, 0, sizeof want.bytes);
    for (size_t k = 0; k < length; ++k)
      want.bytes[k] = alphabet[random() % (sizeof alphabet - (random() % 8 ? 1 : 0))];
    want.bytes[SCAN_BUFFER_SIZE - 1] = '\0';
    memcpy(got.bytes, want.bytes, sizeof got.bytes);
    for (uint32_t field_count : {32u, 23u, 2u, 1u, 64u}) {
      static FLD got_rows[SCAN_MAX_FIELDS], want_rows[SCAN_MAX_FIELDS];
      memset(got_rows, 0, sizeof got_rows);
      memset(want_rows, 0, sizeof want_rows);
      const uint32_t started = kernels->split_tab(got.bytes, field_count, got_rows);
      ASSERT_EQ(started, scan_scalar.split_tab(want.bytes, field_count, want_rows))
          << kernels->name << " round " << round;
      ASSERT_EQ(memcmp(got.bytes, want.bytes, sizeof got.bytes), 0) << kernels->name;
      ASSERT_EQ(memcmp(got_rows, want_rows, sizeof got_rows), 0) << kernels->name;
    }
  }
}

// A build for another processor has the scalar kernels alone.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorKernels);
INSTANTIATE_TEST_SUITE_P(EverySet, VectorKernels, testing::ValuesIn(vector_kernel_sets()),
                         [](const testing::TestParamInfo<const ScanKernels *> &info) {
                           return std::string(info.param->name);
                         });

}  // namespace
