// The engine's hot pieces, one data line at a time: splitting a line,
// field values, dates, the staff identifier's check character, and whole
// contract and person records through every handler of their rule set,
// with the shipped valid-entry and subject-code lists loaded as a run
// loads them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contract_rules.h"
#include "engine.h"
#include "person_rules.h"
#include "refdata/refdata.h"

namespace {

// Valid records as the generator writes them.
const char CONTRACT_CSV[] =
    "57026,0154,5,4811548670459,C0000001,2,3,X,000.0,X,XX,2,01,100.0,01,F18,XXXXXXX,X,XX,XX,"
    "XXXX,20000525,20021016,8,17,100.0,XX,XX,XXXXX,XX,XX,XXXXX";
const char CONTRACT_FIXED[] =
    "57026015454811548670459C0000001            23X000.0XXX201100.001F18XXXXXXXXXXXXXXXX2000"
    "0525200210168 17100.0XXXXXXXXXXXXXXXXXX";
const char PERSON_CSV[] =
    "57025,0154,9011547802355,19511103,1,0792,10,O,X,0,19870925,21,0178,05,XXXX,XXXX,08,X,"
    "99991231,16,2,09D,9999999";
const char PERSON_FIXED[] =
    "5702501549011547802355195111031079210OX01987092521017805XXXXXXXX08X9999123116209D9999999";
// A quoted contract line: every value in double quotes.
const char CONTRACT_QUOTED[] =
    "\"57026\",\"0154\",\"5\",\"4811548670459\",\"C0000001\",\"2\",\"3\",\"X\",\"000.0\",\"X\","
    "\"XX\",\"2\",\"01\",\"100.0\",\"01\",\"F18\",\"XXXXXXX\",\"X\",\"XX\",\"XX\",\"XXXX\","
    "\"20000525\",\"20021016\",\"8\",\"17\",\"100.0\",\"XX\",\"XX\",\"XXXXX\",\"XX\",\"XX\","
    "\"XXXXX\"";

// The definition's fixed-length starts, kept before a split rewrites them.
struct Starts {
  uint32_t contract[32], person[23];
};
Starts definition_starts() {
  Starts s{};
  for (uint32_t i = 0; i < 32; ++i) s.contract[i] = contract_fields[i].start;
  for (uint32_t i = 0; i < 23; ++i) s.person[i] = person_fields[i].start;
  return s;
}
const Starts starts = definition_starts();

// Loads the program's valid entries and the subject codes from the shipped
// data directory, once per record type, as a batch run would (no messages).
void load_lists(const RecordDefinition *def) {
  static bool loaded[2];
  bool &done = loaded[def == &person_definition];
  if (done) return;
  char previous[4096];
  if (!getcwd(previous, sizeof previous) || chdir(DORV_DATA_DIR) != 0) abort();
  record_definition = def;
  run_options.batch_mode = 1;
  load_valid_entries(record_definition, load_settings());
  if (def == &person_definition) load_klem_codes(load_settings());
  run_options.batch_mode = 0;
  if (chdir(previous) != 0) abort();
  done = true;
}

// A normal run's state with default options, failure lines going nowhere.
void engine_for(const RecordDefinition *def, uint32_t input_type) {
  static FILE *sink = fopen("/dev/null", "w");
  memset(&run_state, 0, sizeof run_state);
  report_files = ReportFiles{};
  report_counts = ReportCounts{};
  reset_run_options();
  load_lists(def);
  record_definition = def;
  run_options.input_type = input_type;
  run_options.quiet = 1;
  report_files.error_report = sink;
  run_state.line_number = 1;
  const uint32_t *from = def == &person_definition ? starts.person : starts.contract;
  for (uint32_t i = 0; i < def->field_count; ++i) def->fields[i].start = from[i];
}

// Puts a line into the buffer as the run driver does: the buffer is all NUL
// after the text, and only the text's bytes are written.
void put_line(const char *text, size_t n) {
  memset(run_state.line, 0, n + 1);
  memcpy(run_state.line, text, n);
  run_state.line_length = (uint32_t)n;
  field_values_line(run_state.line, run_state.line_length, run_options.input_type == INPUT_FIXED);
}

void split(uint32_t input_type) {
  const RecordDefinition *def = record_definition;
  if (input_type == INPUT_FIXED)
    count_full_fields(run_state.line, run_state.line_length, def->fields, def->field_count);
  else
    split_comma(run_state.line, def->fields, def->field_count, def->field_count);
}

// Copying the line in alone: the part of every split benchmark that is not
// the split.
void BM_PutLine(benchmark::State &state) {
  engine_for(&contract_definition, INPUT_COMMA);
  for (auto _ : state) {
    put_line(CONTRACT_CSV, sizeof CONTRACT_CSV - 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)(sizeof CONTRACT_CSV - 1));
}
BENCHMARK(BM_PutLine);

void BM_SplitComma(benchmark::State &state, const char *line, size_t n) {
  engine_for(&contract_definition, INPUT_COMMA);
  int32_t fields = 0;
  for (auto _ : state) {
    put_line(line, n);
    fields += split_comma(run_state.line, contract_fields, 32, 32);
  }
  benchmark::DoNotOptimize(fields);
  state.SetBytesProcessed(state.iterations() * (int64_t)n);
}
BENCHMARK_CAPTURE(BM_SplitComma, plain, CONTRACT_CSV, sizeof CONTRACT_CSV - 1);
BENCHMARK_CAPTURE(BM_SplitComma, quoted, CONTRACT_QUOTED, sizeof CONTRACT_QUOTED - 1);

void BM_CountFullFields(benchmark::State &state) {
  engine_for(&contract_definition, INPUT_FIXED);
  uint32_t fields = 0;
  for (auto _ : state) {
    put_line(CONTRACT_FIXED, sizeof CONTRACT_FIXED - 1);
    fields += count_full_fields(run_state.line, run_state.line_length, contract_fields, 32);
  }
  benchmark::DoNotOptimize(fields);
  state.SetBytesProcessed(state.iterations() * (int64_t)(sizeof CONTRACT_FIXED - 1));
}
BENCHMARK(BM_CountFullFields);

// One field value, read again and again from a split line.
void BM_FieldValue(benchmark::State &state, uint32_t input_type) {
  engine_for(&contract_definition, input_type);
  if (input_type == INPUT_FIXED)
    put_line(CONTRACT_FIXED, sizeof CONTRACT_FIXED - 1);
  else
    put_line(CONTRACT_CSV, sizeof CONTRACT_CSV - 1);
  split(input_type);
  for (auto _ : state) benchmark::DoNotOptimize(field_value(contract::CONTID));
}
BENCHMARK_CAPTURE(BM_FieldValue, comma, INPUT_COMMA);
BENCHMARK_CAPTURE(BM_FieldValue, fixed, INPUT_FIXED);

// parse_date on STARTCON holding a value in the given form. The digit at
// position flip changes between two values at every call, so that each
// call parses its text afresh (a field keeps the parse of its last text).
void BM_ParseDate(benchmark::State &state, const char *value, int flip) {
  engine_for(&contract_definition, INPUT_COMMA);
  char line[64];
  snprintf(line, sizeof line, "%s", value);
  put_line(line, strlen(line));
  contract_fields[contract::STARTCON].start = 0;
  bool valid = false;
  for (auto _ : state) {
    run_state.line[flip] ^= 1;
    DateParts parts;
    valid ^= parse_date(contract::STARTCON, &parts);
  }
  benchmark::DoNotOptimize(valid);
}
BENCHMARK_CAPTURE(BM_ParseDate, ymd, "20070731", 7);
BENCHMARK_CAPTURE(BM_ParseDate, slashes, "31/07/2007", 1);
BENCHMARK_CAPTURE(BM_ParseDate, short_dashes, "1-7-2007", 0);
BENCHMARK_CAPTURE(BM_ParseDate, not_a_date, "2007-07-31", 9);

void BM_IdentifierCheckDigit(benchmark::State &state) {
  engine_for(&contract_definition, INPUT_COMMA);
  put_line(CONTRACT_CSV, sizeof CONTRACT_CSV - 1);
  split(INPUT_COMMA);
  validated_field = contract::STAFFID;
  bool valid = false;
  for (auto _ : state) valid ^= identifier_check_digit();
  benchmark::DoNotOptimize(valid);
}
BENCHMARK(BM_IdentifierCheckDigit);

// A whole record as the main loop handles it: the line put in, split, and
// every field validated in record order while the line is held.
void BM_Record(benchmark::State &state, const RecordDefinition *def, uint32_t input_type,
               const char *line) {
  engine_for(def, input_type);
  const size_t n = strlen(line);
  for (auto _ : state) {
    put_line(line, n);
    split(input_type);
    field_values_hold();
    for (uint32_t i = 0; i < def->field_count; ++i) validate_field(i, run_state.line_number);
    field_values_release();
    ++run_state.line_number;
  }
  if (report_counts.error_count != 0) state.SkipWithError("the benchmark record is not valid");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Record, contract_comma, &contract_definition, INPUT_COMMA, CONTRACT_CSV);
BENCHMARK_CAPTURE(BM_Record, contract_fixed, &contract_definition, INPUT_FIXED, CONTRACT_FIXED);
BENCHMARK_CAPTURE(BM_Record, person_comma, &person_definition, INPUT_COMMA, PERSON_CSV);
BENCHMARK_CAPTURE(BM_Record, person_fixed, &person_definition, INPUT_FIXED, PERSON_FIXED);

}  // namespace
