// The comma splitter against a plain one-character-at-a-time version of the
// same pass, on many random lines over the characters that matter to it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "contract_rules.h"
#include "engine_fixture.h"

namespace {

struct PlainSplit {
  char line[LINE_BUFFER_SIZE];
  uint32_t start[64];
  int32_t count;
};

// The pass as its rules read: quotes toggle, a closing quote must be followed
// by NUL, comma, line feed or carriage return, commas outside quotes end
// fields, and the last field's closing quote at the line's end is dropped.
PlainSplit plain_split(const std::string &text, uint32_t n, uint32_t entry_count) {
  PlainSplit s{};
  memcpy(s.line, text.data(),
         text.size() < LINE_BUFFER_SIZE - 1 ? text.size() : LINE_BUFFER_SIZE - 1);
  char *line = s.line;
  if (line[0] == '\0') {
    s.count = 1;
    return s;
  }
  bool quoted = false;
  uint32_t p = 0, i = 1;
  if (line[0] == '"') {
    s.start[0] = 1;
    line[0] = '\0';
    quoted = true;
    p = 1;
  }
  while (p < LINE_BUFFER_SIZE - 1 && line[p] != '\0' && i < n) {
    if (line[p] == '"') {
      quoted = !quoted;
      char next = line[p + 1];
      if (!quoted && next != '\0' && next != ',' && next != '\n' && next != '\r') {
        s.count = -1;
        return s;
      }
    }
    if (line[p] == ',' && !quoted) {
      if (p > 0 && line[p - 1] == '"') line[p - 1] = '\0';
      uint32_t next_start = p + 1;
      if (line[p + 1] == '"') {
        line[p] = line[p + 1] = '\0';
        ++p;
        quoted = true;
        next_start = p + 1;
      }
      line[p] = '\0';
      if (i < entry_count) s.start[i] = next_start;
      if (i == n - 1) {
        size_t rest = strlen(line + p + 1);
        if (rest > 0 && line[p + rest] == '"') line[p + rest] = '\0';
      }
      ++i;
    }
    ++p;
  }
  s.count = (int32_t)i;
  return s;
}

TEST(SplitEquivalence, RandomLinesSplitAlike) {
  std::mt19937 random(20261220);
  const char alphabet[] = {'a', 'b', ',', ',', ',', '"', '"', '\r', '\n', ' '};
  engine_reset(&contract_definition);
  const uint32_t n = contract_definition.field_count;
  for (int round = 0; round < 20000; ++round) {
    size_t length = random() % (round % 10 == 0 ? 4094 : 200);
    std::string text;
    for (size_t k = 0; k < length; ++k) text += alphabet[random() % sizeof alphabet];
    for (uint32_t entries : {n, 3u}) {
      PlainSplit expected = plain_split(text, n, entries);
      for (uint32_t f = 0; f < n; ++f) contract_fields[f].start = 0;
      memset(run_state.line, 0, sizeof run_state.line);
      memcpy(run_state.line, text.data(), text.size());
      run_state.line_length = (uint32_t)text.size();
      int32_t count = split_comma(run_state.line, contract_fields, n, entries);
      ASSERT_EQ(count, expected.count) << text;
      ASSERT_EQ(memcmp(run_state.line, expected.line, sizeof expected.line), 0) << text;
      if (count < 0) continue;
      for (uint32_t f = 0; f < entries && f < (uint32_t)count; ++f)
        ASSERT_EQ(contract_fields[f].start, expected.start[f]) << text << " field " << f;
    }
  }
}

}  // namespace
