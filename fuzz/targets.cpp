// Fuzz targets of the engine and of both programs (see targets.h).
//
// Every target works in a scratch directory of its own process: a root that
// holds the work directory, in which the code under test runs, and the
// captured standard error of the last child. Anything else that appears in
// the root was written outside the work directory, which is a fault.
#include "targets.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "contract_rules.h"
#include "engine.h"
#include "engine_fixture.h"
#include "explain.h"
#include "files.h"
#include "input/scan.h"
#include "person_rules.h"
#include "summary.h"

bool fuzz_in_child = false;

// The coverage counters of an instrumented build (none elsewhere). A forked
// child counts in its own copy of them; it hands its counts back through a
// shared mapping, so that the fuzzer sees what the child's input reached.
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace {

struct ChildCoverage {
  uint8_t *shared;
  size_t size;
};
ChildCoverage child_coverage;

void share_coverage(void) {
  if (child_coverage.shared || !__start___sancov_cntrs) return;
  const size_t size = (size_t)(__stop___sancov_cntrs - __start___sancov_cntrs);
  if (size == 0) return;
  void *shared = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;
  child_coverage.shared = (uint8_t *)shared;
  child_coverage.size = size;
}

// The parent keeps the larger count of each counter.
void take_child_coverage(void) {
  uint8_t *counters = __start___sancov_cntrs, *shared = child_coverage.shared;
  if (!shared) return;
  for (size_t i = 0; i < child_coverage.size; ++i)
    if (shared[i] > counters[i]) counters[i] = shared[i];
  memset(shared, 0, child_coverage.size);
}

// A child that runs longer than this is taken for a hang.
enum { CHILD_SECONDS = 20 };
// Exit status of a child whose own checks failed (it says why on stderr).
enum { CHILD_CHECK_FAILED = 121 };
// The largest data file a run target writes: more than two line reads.
enum { MAX_DATA_FILE = 1 << 14 };

std::string failure_text;
std::string source_data, build_data;

bool fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
bool fail(const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  failure_text = text;
  return false;
}

// ---------------------------------------------------------------------------
// Files and the scratch directory
// ---------------------------------------------------------------------------

std::string read_file(const std::string &path) {
  std::string content;
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return content;
  char block[8192];
  size_t n;
  while ((n = fread(block, 1, sizeof block, file)) > 0) content.append(block, n);
  fclose(file);
  return content;
}

bool write_file(const std::string &path, const void *data, size_t size) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

bool write_file(const std::string &path, const std::string &content) {
  return write_file(path, content.data(), content.size());
}

struct Scratch {
  std::string root;
  std::string work;
  std::string child_stderr;
  pid_t owner;
};
Scratch scratch;

void remove_tree(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    for (const std::string &name : directory_entries(path)) remove_tree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Only the process that made the scratch directory removes it: a child's
// exit (which runs the exit handlers in a unit-test build) must not.
void remove_scratch(void) {
  if (!fuzz_in_child && getpid() == scratch.owner) remove_tree(scratch.root);
}

const Scratch &scratch_dirs(void) {
  if (!scratch.root.empty()) return scratch;
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorv-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) abort();
  scratch.root = name.data();
  scratch.work = scratch.root + "/work";
  scratch.child_stderr = scratch.root + "/child.stderr";
  scratch.owner = getpid();
  if (mkdir(scratch.work.c_str(), 0700) != 0) abort();
  atexit(remove_scratch);
  return scratch;
}

std::string work_file(const char *name) {
  return scratch_dirs().work + "/" + name;
}

// Empties the work directory before the next input.
void clean_work_dir(void) {
  const std::string &work = scratch_dirs().work;
  chmod(work.c_str(), 0700);
  for (const std::string &name : directory_entries(work)) remove_tree(work + "/" + name);
}

bool root_untouched(void) {
  for (const std::string &name : directory_entries(scratch_dirs().root))
    if (name != "work" && name != "child.stderr")
      return fail("a file was written outside the work directory: %s", name.c_str());
  return true;
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

// Where text holds word, or npos. A plain loop: this file is built without
// the fuzzer's comparison hooks, so that the fuzzer never learns the words
// looked for here and writes them into a data file that a run echoes.
size_t find_word(const std::string &text, const std::string &word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && text[i + k] == word[k]) ++k;
    if (k == word.size()) return i;
  }
  return std::string::npos;
}

// A sanitizer report on the child's standard error, from its first line.
// AddressSanitizer's reports begin with the child's process id, which no
// data file can foresee. A build that lets UndefinedBehaviorSanitizer end
// the child with a plain exit status (rather than abort) is caught by its
// report line.
bool sanitizer_report(const std::string &err, pid_t pid, std::string *report) {
  const std::string markers[] = {"==" + std::to_string(pid) + "==ERROR: ", ": runtime error: "};
  size_t first = std::string::npos;
  for (const std::string &marker : markers) first = std::min(first, find_word(err, marker));
  if (first == std::string::npos) return false;
  size_t line_start = err.rfind('\n', first);
  *report = err.substr(line_start == std::string::npos ? 0 : line_start + 1, 4000);
  return true;
}

// Runs body in a forked child inside the work directory, with standard input
// and output on /dev/null and standard error captured. The child ends through
// the code under test or, when body returns, with status 0. True when it
// ended with one of the allowed statuses and wrote no sanitizer report.
bool run_in_child(void (*body)(void), std::initializer_list<int> allowed) {
  const Scratch &dirs = scratch_dirs();
  share_coverage();
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return fail("fork failed: %s", strerror(errno));
  if (pid == 0) {
    fuzz_in_child = true;
    alarm(CHILD_SECONDS);
    int null = open("/dev/null", O_RDWR);
    int err = open(dirs.child_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || err < 0 || chdir(dirs.work.c_str()) != 0) _exit(CHILD_CHECK_FAILED);
    dup2(null, 0), dup2(null, 1), dup2(err, 2);
    body();
    fuzz_child_exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return fail("waitpid failed: %s", strerror(errno));
  take_child_coverage();
  const std::string err = read_file(dirs.child_stderr);
  std::string report;
  if (sanitizer_report(err, pid, &report)) return fail("the child reported:\n%s", report.c_str());
  if (WIFSIGNALED(status))
    return fail("the child was ended by signal %d; its stderr:\n%.2000s", WTERMSIG(status),
                err.c_str());
  const int code = WEXITSTATUS(status);
  if (code == CHILD_CHECK_FAILED) return fail("a check in the child failed:\n%.2000s", err.c_str());
  for (int a : allowed)
    if (code == a) return true;
  return fail("the child ended with exit status %d; its stderr:\n%.2000s", code, err.c_str());
}

[[noreturn]] void child_check_failed(const char *format, ...) __attribute__((format(printf, 1, 2)));
void child_check_failed(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  fflush(stderr);
  _exit(CHILD_CHECK_FAILED);
}

// The input of the target that runs in a child (the child reads it there).
const uint8_t *child_data;
size_t child_size;

// ---------------------------------------------------------------------------
// Shipped data
// ---------------------------------------------------------------------------

const RecordDefinition *definition_of(bool person) {
  return person ? &person_definition : &contract_definition;
}

std::string shipped(const std::string &dir, const std::string &name) {
  static std::vector<std::pair<std::string, std::string>> cache;
  const std::string path = dir + "/" + name;
  for (const auto &entry : cache)
    if (entry.first == path) return entry.second;
  std::string content = read_file(path);
  if (content.empty()) {
    fprintf(stderr, "fuzz: cannot read the shipped file %s\n", path.c_str());
    abort();
  }
  cache.emplace_back(path, content);
  return content;
}

struct ReferenceFiles {
  std::string names[5];
  std::string contents[5];
};

// The shipped reference files and rule texts of a program, by name.
ReferenceFiles shipped_files(const RecordDefinition *def) {
  const std::string code = def->record_code;
  ReferenceFiles files;
  const std::string source_names[] = {code + "va.csv", "klemcode.csv", "postcode.csv"};
  const std::string build_names[] = {code + ".bin", code + "rl.csv"};
  for (int i = 0; i < 3; ++i)
    files.names[i] = source_names[i], files.contents[i] = shipped(source_data, source_names[i]);
  for (int i = 0; i < 2; ++i)
    files.names[3 + i] = build_names[i],
                    files.contents[3 + i] = shipped(build_data, build_names[i]);
  return files;
}

bool write_files(const ReferenceFiles &files) {
  for (int i = 0; i < 5; ++i)
    if (!write_file(work_file(files.names[i].c_str()), files.contents[i]))
      return fail("cannot write %s", files.names[i].c_str());
  return true;
}

bool files_unchanged(const ReferenceFiles &files) {
  for (int i = 0; i < 5; ++i)
    if (read_file(work_file(files.names[i].c_str())) != files.contents[i])
      return fail("the run changed the file %s that it only reads", files.names[i].c_str());
  return true;
}

// ---------------------------------------------------------------------------
// Target: a data line through every splitter and every handler
// ---------------------------------------------------------------------------
//
// Input: two option bytes, then the line. Byte 0: bits 0-1 the input type
// (0 and 1 comma, 2 tab, 3 fixed), bit 2 the person program, bit 3 batch
// mode, bits 4-6 the report layout, bit 7 explain. Byte 1: bits 0-5 the
// country flags 1 to 6, bit 6 a warning limit of 2. The line is what a line
// read delivers (at most LINE_READ_SIZE - 1 bytes) with any bytes at all, as
// under -y, where lines that fail the character check are validated too.

// Plain static storage: what the loader allocated stays reachable until the
// process ends, as it does in a run (no destructor drops these copies).
enum { MAX_FIELDS = 64 };
struct LineEngine {
  bool ready;
  FILE *sink;  // every report file
  uint32_t starts[2][MAX_FIELDS];
  ValidEntryList lists[2][MAX_FIELDS];
  ValidEntryList klem_codes[2], postcodes[2];
  FILE *short_texts;
};
LineEngine line_engine;

// Loads the shipped reference data of both programs once, through the
// loader itself, in the work directory.
void prepare_line_engine(void) {
  LineEngine &e = line_engine;
  e.sink = fopen("/dev/null", "w");
  if (!e.sink) abort();
  const int here = open(".", O_RDONLY);
  for (int p = 0; p < 2; ++p) {
    const RecordDefinition *def = definition_of(p == 1);
    if (def->field_count > MAX_FIELDS) abort();
    engine_reset(def);
    clean_work_dir();
    if (!write_files(shipped_files(def)) || chdir(scratch_dirs().work.c_str()) != 0) abort();
    run_options.batch_mode = 1;  // silent loading
    load_reference_data();
    for (uint32_t i = 0; i < def->field_count; ++i) {
      e.starts[p][i] = def->fields[i].start;
      e.lists[p][i] = def->fields[i].valid_entries;
    }
    e.klem_codes[p] = klem_codes;
    e.postcodes[p] = postcodes;
    if (p == 0) e.short_texts = fopen("57026.bin", "rb");
    if (here < 0 || fchdir(here) != 0) abort();
  }
  if (here >= 0) close(here);
  if (!e.short_texts) abort();
  load_rule_texts(e.short_texts);
  e.ready = true;
}

void restore_line_engine(const RecordDefinition *def, int p) {
  const LineEngine &e = line_engine;
  record_definition = def;
  memset(&run_state, 0, sizeof run_state);
  report_files = ReportFiles{};
  report_counts = ReportCounts{};
  reset_run_options();
  for (uint32_t i = 0; i < def->field_count; ++i) {
    def->fields[i].start = e.starts[p][i];
    def->fields[i].skip = 0;
    def->fields[i].valid_entries = e.lists[p][i];
  }
  klem_codes = e.klem_codes[p];
  postcodes = e.postcodes[p];
  snprintf(run_state.program_name, sizeof run_state.program_name, "%s", def->record_code);
  report_files.error_report = report_files.errors = report_files.warnings = e.sink;
  report_files.batch_output = report_files.summary = e.sink;
  run_state.line_number = 1;
}

void choose_line_options(uint8_t h0, uint8_t h1) {
  const uint32_t type = h0 & 3;
  run_options.input_type = type == 2 ? INPUT_TAB : type == 3 ? INPUT_FIXED : INPUT_COMMA;
  if (h0 & 8) {
    run_options.batch_mode = 1;
    run_options.batch_number = 7;
    apply_batch_settings();
  }
  // 1 -v, 2 to 6 the first report layouts (0 is the plain one), 7 -w0.
  const uint32_t choice = (h0 >> 4) & 7;
  if (choice == 1)
    run_options.verbose = 1;
  else if (choice == 7)
    run_options.warning_level = 0;
  else if (choice >= 2 && choice - 2 < LAYOUT_PLAIN)
    choose_report_layout(report_layouts[choice - 2]);
  run_options.explain = (h0 & 128) || run_options.batch_mode ? 1 : 0;
  for (uint32_t c = 1; c <= 6; ++c) run_options.country[c] = (h1 >> (c - 1)) & 1;
  if (h1 & 64) run_options.max_warnings = 2;
}

// The line as the run driver holds it: the line end removed, the record
// identifier taken, then split by the input type, with the field ends of a
// comma split kept in ends.
void load_line(const uint8_t *bytes, size_t n, FieldEnds *ends) {
  const RecordDefinition *def = record_definition;
  if (n > LINE_READ_SIZE - 1) n = LINE_READ_SIZE - 1;
  memset(run_state.line, 0, sizeof run_state.line);
  memcpy(run_state.line, bytes, n);
  if (n > 0 && run_state.line[n - 1] == '\n') run_state.line[--n] = '\0';
  while (n > 0 && (run_state.line[n - 1] == '\r' || run_state.line[n - 1] == '\n'))
    run_state.line[--n] = '\0';
  run_state.line_length = (uint32_t)n;
  const bool quoted = run_options.input_type == INPUT_COMMA && run_state.line[0] == '"';
  snprintf(run_state.record_id, sizeof run_state.record_id, "%.*s",
           (int)def->fields[FIELD_RECID].length, run_state.line + (quoted ? 1 : 0));
  ends->count = 0;
  field_values_line(run_state.line, run_state.line_length, run_options.input_type == INPUT_FIXED);
  if (n == 0) return;  // a zero-length line is a structure error, never split
  if (run_options.input_type == INPUT_TAB)
    split_tab(run_state.line, def->fields, def->field_count);
  else if (run_options.input_type == INPUT_FIXED)
    count_full_fields(run_state.line, run_state.line_length, def->fields, def->field_count);
  else
    split_comma(run_state.line, def->fields, def->field_count, def->field_count, ends);
}

// What the handlers of every field find, each called as validate_field
// calls it.
struct HandlerResults {
  uint32_t rule[HELD_FIELDS];
  uint32_t severity[HELD_FIELDS];
};

void run_handlers(HandlerResults *results) {
  const RecordDefinition *def = record_definition;
  for (uint32_t i = 0; i < def->field_count && i < HELD_FIELDS; ++i) {
    validated_field = i;
    handler_report.severity = 0;
    results->rule[i] = def->fields[i].handler ? def->fields[i].handler() : 0;
    results->severity[i] = handler_report.severity;
  }
}

// A kernel set whose instructions the processor lacks is passed over, and
// said so once, on standard error.
bool kernel_set_runs_here(size_t k) {
  if (scan_kernels_run_here(scan_kernel_sets[k])) return true;
  static uint32_t said;
  if (!((said >> k) & 1))
    fprintf(stderr,
            "line: the %s kernels are not checked: this processor lacks their instructions\n",
            scan_kernel_sets[k]->name);
  said |= 1u << k;
  return false;
}

bool starts_agree(const FLD *got, const FLD *want, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k)
    if (got[k].start != want[k].start) return false;
  return true;
}

// Every kernel set reads the line as the scalar one does: the line feed,
// the character check with and without tabs, and the comma split (line and
// bounds) for the record's field count.
bool scan_kernels_agree(const uint8_t *bytes, size_t n, uint32_t field_count) {
  if (n > LINE_READ_SIZE - 1) n = LINE_READ_SIZE - 1;
  static char want_line[SCAN_BUFFER_SIZE], got_line[SCAN_BUFFER_SIZE];
  static FLD want_rows[SCAN_MAX_FIELDS], got_rows[SCAN_MAX_FIELDS];
  uint32_t want_ends[SCAN_MAX_FIELDS], got_ends[SCAN_MAX_FIELDS];
  const FieldSlots want_slots = {want_rows, want_ends}, got_slots = {got_rows, got_ends};
  const ScanKernels &scalar = *scan_kernel_sets[0];
  for (size_t k = 1; k < scan_kernel_set_count; ++k) {
    if (!kernel_set_runs_here(k)) continue;
    const ScanKernels &kernels = *scan_kernel_sets[k];
    const char *text = (const char *)bytes;
    memset(want_line, 0, sizeof want_line);
    memset(got_line, 0, sizeof got_line);
    if (kernels.copy_line(got_line, sizeof got_line, text, n) !=
            scalar.copy_line(want_line, sizeof want_line, text, n) ||
        memcmp(got_line, want_line, sizeof got_line) != 0)
      return fail("%s reads the line otherwise", kernels.name);
    memset(want_line, 0, sizeof want_line);
    memcpy(want_line, bytes, n);
    for (bool tab_legal : {false, true}) {
      const CharacterScan got = kernels.check_characters(want_line, (uint32_t)n, tab_legal);
      const CharacterScan want = scalar.check_characters(want_line, (uint32_t)n, tab_legal);
      if (got.first_illegal != want.first_illegal || got.folded != want.folded)
        return fail("%s checks the characters otherwise", kernels.name);
    }
    memcpy(got_line, want_line, sizeof got_line);
    const CommaScan want = scalar.split_comma(want_line, field_count, field_count, want_slots);
    const CommaScan got = kernels.split_comma(got_line, field_count, field_count, got_slots);
    if (got.count != want.count || got.started != want.started ||
        memcmp(got_line, want_line, sizeof got_line) != 0 ||
        !starts_agree(got_rows, want_rows, want.started) ||
        memcmp(got_ends, want_ends, want.started * sizeof *want_ends) != 0)
      return fail("%s splits the line otherwise", kernels.name);
    memcpy(want_line, got_line, sizeof want_line);
    memset(want_rows, 0, sizeof want_rows);
    memset(got_rows, 0, sizeof got_rows);
    if (kernels.split_tab(got_line, field_count, got_rows) !=
            scalar.split_tab(want_line, field_count, want_rows) ||
        memcmp(got_line, want_line, sizeof got_line) != 0 ||
        memcmp(got_rows, want_rows, sizeof got_rows) != 0)
      return fail("%s splits the tabs otherwise", kernels.name);
  }
  return true;
}

bool fuzz_line(const uint8_t *data, size_t size) {
  if (size < 2) return true;
  if (!scan_kernels_agree(data + 2, size - 2,
                          definition_of(((data[0] >> 2) & 1) == 1)->field_count))
    return false;
  scratch_dirs();
  if (!line_engine.ready) prepare_line_engine();
  const int p = (data[0] >> 2) & 1;
  const RecordDefinition *def = definition_of(p == 1);
  restore_line_engine(def, p);
  choose_line_options(data[0], data[1]);
  static FieldEnds ends;
  load_line(data + 2, size - 2, &ends);
  snprintf(run_state.institution_id, sizeof run_state.institution_id, "%.*s",
           (int)def->fields[FIELD_INSTID].length, field_text(FIELD_INSTID));
  // The handlers must find the same with the line held as without.
  static HandlerResults unheld, held;
  run_handlers(&unheld);
  field_values_hold(&ends);
  run_handlers(&held);
  for (uint32_t i = 0; i < def->field_count && i < HELD_FIELDS; ++i)
    if (held.rule[i] != unheld.rule[i] || held.severity[i] != unheld.severity[i]) {
      field_values_release();
      return fail("field %s: rule %u severity %u held, rule %u severity %u unheld",
                  def->fields[i].name, held.rule[i], held.severity[i], unheld.rule[i],
                  unheld.severity[i]);
    }
  // The fields are validated as the run driver does it: with the line held.
  for (uint32_t i = 0; i < def->field_count; ++i) {
    const uint32_t result = validate_field(i, run_state.line_number);
    if (run_options.batch_mode) write_field_values(i, result);
  }
  field_values_release();
  return true;
}

// ---------------------------------------------------------------------------
// Target: parse_date and matches_pattern
// ---------------------------------------------------------------------------
//
// Input: a pattern, a NUL byte, then a value. The value is also read as the
// contract's STARTCON field, in comma-separated and in fixed-length input.

bool fuzz_date_pattern(const uint8_t *data, size_t size) {
  const uint8_t *nul = (const uint8_t *)memchr(data, 0, size);
  const size_t pattern_length = nul ? (size_t)(nul - data) : size;
  std::string pattern((const char *)data, pattern_length);
  std::string value = nul ? std::string((const char *)nul + 1, size - pattern_length - 1) : "";
  matches_pattern(pattern.c_str(), value.c_str());
  engine_reset(&contract_definition);
  const size_t n = std::min(value.size(), (size_t)LINE_READ_SIZE - 1);
  memcpy(run_state.line, value.data(), n);
  run_state.line_length = (uint32_t)strlen(run_state.line);
  const uint32_t types[] = {INPUT_COMMA, INPUT_FIXED};
  for (uint32_t type : types) {
    run_options.input_type = type;
    field_values_line(run_state.line, run_state.line_length, type == INPUT_FIXED);
    contract_fields[contract::STARTCON].start = 0;
    DateParts parts{};
    const bool is_date = parse_date(contract::STARTCON, &parts);
    const char *text = format_date(contract::STARTCON);
    if (is_date != (text[0] != '\0')) return fail("parse_date and format_date disagree");
    if (is_date && strlen(text) != 10) return fail("format_date gave \"%s\"", text);
    if (is_date && (parts.month < 1 || parts.month > 12) && parts.month != 99)
      return fail("parse_date accepted month %d", (int)parts.month);
    date_difference(text, value.c_str());
    date_difference(value.c_str(), pattern.c_str());
  }
  return true;
}

// ---------------------------------------------------------------------------
// Target: the profile store
// ---------------------------------------------------------------------------
//
// Input: the whole content of a profile file, read and rewritten by
// profile_get and profile_set.

bool contains_ignoring_case(const uint8_t *data, size_t size, const char *word) {
  const size_t n = strlen(word);
  for (size_t i = 0; i + n <= size; ++i) {
    size_t k = 0;
    while (k < n && tolower(data[i + k]) == tolower((unsigned char)word[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

bool fuzz_profile(const uint8_t *data, size_t size) {
  clean_work_dir();
  const std::string path = work_file("store.ini");
  if (!write_file(path, data, size)) return fail("cannot write the profile file");
  char result[64];
  memset(result, 'Z', sizeof result);
  const uint32_t n = profile_get("Main", "Version", result, path.c_str());
  if (n > 31 || result[n] != '\0' || strlen(result) != n)
    return fail("profile_get returned %u for a result of %zu characters", n, strlen(result));
  for (size_t i = 32; i < sizeof result; ++i)
    if (result[i] != 'Z') return fail("profile_get wrote past 32 bytes of its result");
  profile_set("FuzzSection", "FuzzKey", "fuzz value", path.c_str());
  profile_get("FuzzSection", "FuzzKey", result, path.c_str());
  // A section of the same name in the input may be found first instead.
  if (!contains_ignoring_case(data, size, "fuzzsection") && strcmp(result, "fuzz value") != 0)
    return fail("a value set was read back as \"%s\"", result);
  const std::vector<std::string> left = directory_entries(scratch_dirs().work);
  if (left.size() != 1 || left[0] != "store.ini")
    return fail("the profile store left %zu files behind", left.size());
  return root_untouched();
}

// ---------------------------------------------------------------------------
// Target: the long-text lookup
// ---------------------------------------------------------------------------
//
// Input: the whole long-text file. The rules looked up are the numbers that
// begin the file's first lines, and a few fixed ones.

std::vector<uint32_t> leading_numbers(const uint8_t *data, size_t size, size_t limit) {
  std::vector<uint32_t> numbers;
  bool at_start = true;
  for (size_t i = 0; i < size && numbers.size() < limit; ++i) {
    if (at_start && data[i] >= '0' && data[i] <= '9') {
      uint64_t value = 0;
      while (i < size && data[i] >= '0' && data[i] <= '9' && value <= UINT32_MAX)
        value = value * 10 + (data[i++] - '0');
      numbers.push_back((uint32_t)value);
      if (i >= size) break;
    }
    at_start = data[i] == '\n';
  }
  return numbers;
}

bool fuzz_long_texts(const uint8_t *data, size_t size) {
  clean_work_dir();
  const std::string path = work_file("57026rl.csv");
  if (!write_file(path, data, size)) return fail("cannot write the long-text file");
  FILE *file = fopen(path.c_str(), "r");
  if (!file) return fail("cannot open the long-text file");
  report_files.long_texts = file;
  std::vector<uint32_t> rules = leading_numbers(data, size, 16);
  rules.insert(rules.end(), {0u, 998u, 31022u, UINT32_MAX});
  bool ok = true;
  for (uint32_t rule : rules) {
    const char *text = rule_long_text(rule);
    if (strlen(text) > 599)
      ok = fail("the long text of rule %u has %zu characters", rule, strlen(text));
  }
  report_files.long_texts = nullptr;
  fclose(file);
  return ok;
}

// ---------------------------------------------------------------------------
// Target: the short-text loader and lookups (in a child: a malformed file
// stops the run)
// ---------------------------------------------------------------------------
//
// Input: the whole short-text file of the contract program.

uint32_t big_endian_at(const uint8_t *data, size_t size, size_t offset) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | (offset + i < size ? data[offset + i] : 0);
  return v;
}

void short_texts_child(void) {
  engine_reset(&contract_definition);
  snprintf(run_state.program_name, sizeof run_state.program_name, "57026");
  run_options.explain = 1;
  FILE *file = fopen("57026.bin", "rb");
  if (!file) child_check_failed("cannot open 57026.bin");
  load_rule_texts(file);
  std::vector<uint32_t> rules = {0u, 30949u, 31022u, UINT32_MAX};
  const uint32_t count = big_endian_at(child_data, child_size, 0);
  for (uint32_t i = 0; i < count && i < 16; ++i)
    rules.push_back(big_endian_at(child_data, child_size, 4 + 4 * (size_t)i));
  for (uint32_t i = 0; i < contract_definition.rule_count; ++i)
    rules.push_back(contract_definition.rules[i].rule);
  for (uint32_t rule : rules) {
    const char *text = rule_short_text(rule);
    if (strlen(text) > 32) child_check_failed("the short text of rule %u is too long", rule);
  }
  release_rule_texts();
}

bool fuzz_short_texts(const uint8_t *data, size_t size) {
  clean_work_dir();
  if (!write_file(work_file("57026.bin"), data, size)) return fail("cannot write 57026.bin");
  child_data = data, child_size = size;
  // 255: a malformed file stops the run with an internal error.
  return run_in_child(short_texts_child, {0, 255}) && root_untouched();
}

// ---------------------------------------------------------------------------
// Target: the reference-file loader (in a child: it can stop the run, and
// its lists live until the process ends)
// ---------------------------------------------------------------------------
//
// Input: one option byte, then the content of a reference file. Bit 0: the
// person program; bit 1: batch mode; bits 2-3: which file gets the content
// (valid entries, subject codes, postcodes, or all three); bits 4-6: the
// allocation step; bit 7: explain (the shipped short texts are loaded first).
// The other files are the shipped ones.

const uint32_t allocation_steps[8] = {128, 1, 2, 3, 7, 16, 64, 4096};
uint8_t reference_options;

void check_list(const ValidEntryList &list, const char *name) {
  if (list.count > list.capacity && list.entries)
    child_check_failed("list %s holds %u entries in %u slots", name, list.count, list.capacity);
  for (uint32_t i = 0; i < list.count; ++i) {
    if (!list.entries[i]) child_check_failed("entry %u of list %s is null", i, name);
    if (!list_contains(&list, list.entries[i]))
      child_check_failed("list %s does not find its own entry %u", name, i);
  }
}

void reference_child(void) {
  const RecordDefinition *def = definition_of(reference_options & 1);
  engine_reset(def);
  snprintf(run_state.program_name, sizeof run_state.program_name, "%s", def->record_code);
  run_options.batch_mode = (reference_options >> 1) & 1;
  run_options.allocation_step = allocation_steps[(reference_options >> 4) & 7];
  run_options.explain = (reference_options >> 7) & 1;
  load_reference_data();
  for (uint32_t i = 0; i < def->field_count; ++i)
    check_list(def->fields[i].valid_entries, def->fields[i].name);
  check_list(klem_codes, "klem_codes");
  check_list(postcodes, "postcodes");
}

bool fuzz_reference(const uint8_t *data, size_t size) {
  if (size < 1) return true;
  reference_options = data[0];
  const RecordDefinition *def = definition_of(reference_options & 1);
  ReferenceFiles files = shipped_files(def);
  const uint32_t which = (reference_options >> 2) & 3;
  for (uint32_t i = 0; i < 3; ++i)
    if (which == 3 || which == i) files.contents[i].assign((const char *)data + 1, size - 1);
  clean_work_dir();
  if (!write_files(files)) return false;
  return run_in_child(reference_child, {0}) && files_unchanged(files) && root_untouched();
}

// ---------------------------------------------------------------------------
// Targets: the whole run of each program on an arbitrary data file (in a
// child: every run ends the process)
// ---------------------------------------------------------------------------
//
// Input: two option bytes, then the data file. Byte 0: bits 0-1 the input
// type (0 the default, 1 -tc, 2 -tt, 3 -tf), bit 2 -y, bit 3 batch mode
// (-f7 with a batch output file), bit 4 -x, bit 5 -c, bit 6 -v, bit 7 -q.
// Byte 1: bits 0-2 -uc, -uf, -ut, -h, -r, -z or -i4 (0 and 7: none of
// them), bits 3-5 a country -g1 to -g6, bit 6 -e5, bit 7 -w0.

std::vector<std::string> run_arguments;

void choose_run_arguments(const RecordDefinition *def, uint8_t h0, uint8_t h1) {
  std::vector<std::string> &a = run_arguments;
  a = {def->record_code, "data.csv"};
  const char *const types[] = {nullptr, "-tc", "-tt", "-tf"};
  if (types[h0 & 3]) a.push_back(types[h0 & 3]);
  if (h0 & 4) a.push_back("-y");
  if (h0 & 8) a.push_back("-f7"), a.push_back("-obatch.out");
  if (h0 & 16) a.push_back("-x");
  if (h0 & 32) a.push_back("-c");
  if (h0 & 64) a.push_back("-v");
  if (h0 & 128) a.push_back("-q");
  const char *const layouts[] = {nullptr, "-uc", "-uf", "-ut", "-h", "-r", "-z", "-i4"};
  if (layouts[h1 & 7]) a.push_back(layouts[h1 & 7]);
  const uint32_t country = (h1 >> 3) & 7;
  if (country >= 1 && country <= 6) a.push_back("-g" + std::to_string(country));
  if (h1 & 64) a.push_back("-e5");
  if (h1 & 128) a.push_back("-w0");
}

const RecordDefinition *run_definition;

void run_child(void) {
  engine_reset(run_definition);
  std::vector<char *> argv;
  for (std::string &argument : run_arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  run_program(run_definition, (int)run_arguments.size(), argv.data());
}

bool fuzz_run(const RecordDefinition *def, const uint8_t *data, size_t size) {
  if (size < 2) return true;
  if (size - 2 > MAX_DATA_FILE) size = MAX_DATA_FILE + 2;
  run_definition = def;
  choose_run_arguments(def, data[0], data[1]);
  const ReferenceFiles files = shipped_files(def);
  clean_work_dir();
  if (!write_files(files)) return false;
  const std::string data_file((const char *)data + 2, size - 2);
  if (!write_file(work_file("data.csv"), data_file)) return fail("cannot write data.csv");
  // A completed run ends with 1 or 0, a data structure error with 0; with
  // the shipped files and these switches no internal error may happen.
  if (!run_in_child(run_child, {0, 1})) return false;
  if (read_file(work_file("data.csv")) != data_file) return fail("the run changed its data file");
  return files_unchanged(files) && root_untouched();
}

bool fuzz_run_57026(const uint8_t *data, size_t size) {
  return fuzz_run(&contract_definition, data, size);
}
bool fuzz_run_57025(const uint8_t *data, size_t size) {
  return fuzz_run(&person_definition, data, size);
}

}  // namespace

// ---------------------------------------------------------------------------
// Target: dorv-summary's readers of the report, the information file and
// the long-text file
// ---------------------------------------------------------------------------
//
// Input: one file, read as each of the three in turn (the long texts for
// the rules that the report read found). Every text the readers keep must
// end within its buffer, and every count within its table.

ReportSummary fuzz_report_summary;
InfoFile fuzz_info_file;
RuleMeta fuzz_rule_meta;
ValidEntries fuzz_valid_entries;

bool ends_within(const char *text, size_t size) {
  return memchr(text, '\0', size) != nullptr;
}

bool summary_kept_in_bounds(const ReportSummary &s) {
  if (s.rule_count < 0 || s.rule_count > RULES_MAX) return fail("%d rules kept", s.rule_count);
  if (s.structure_errors_kept < 0 || s.structure_errors_kept > STRUCTURE_ERRORS_SHOWN)
    return fail("%d structure errors kept", s.structure_errors_kept);
  for (int i = 0; i < s.structure_errors_kept; ++i)
    if (!ends_within(s.structure[i].text, sizeof s.structure[i].text))
      return fail("structure error %d runs past its buffer", i);
  for (int i = 0; i < s.rule_count; ++i) {
    const RuleSummary &r = s.rules[i];
    if (!ends_within(r.field_name, sizeof r.field_name) || !ends_within(r.text, sizeof r.text) ||
        !ends_within(r.long_text, sizeof r.long_text))
      return fail("a text of rule %u runs past its buffer", r.rule);
    if (r.examples_kept < 0 || r.examples_kept > EXAMPLES_PER_RULE)
      return fail("rule %u keeps %d examples", r.rule, r.examples_kept);
    for (int e = 0; e < r.examples_kept; ++e)
      if (!ends_within(r.examples[e].id, sizeof r.examples[e].id) ||
          !ends_within(r.examples[e].value, sizeof r.examples[e].value) ||
          !ends_within(r.examples[e].contract_id, sizeof r.examples[e].contract_id))
        return fail("an example of rule %u runs past its buffer", r.rule);
  }
  return true;
}

bool info_kept_in_bounds(const InfoFile &info) {
  const char *const values[] = {info.records,         info.errors,        info.warnings,
                                info.version,         info.rules_version, info.date_written,
                                info.structure_error, info.internal_error};
  for (const char *value : values)
    if (!ends_within(value, INFO_VALUE_MAX + 1)) return fail("an information value runs past");
  if (info.arg_count < 0 || info.arg_count > INFO_ARGS_MAX)
    return fail("%d arguments kept", info.arg_count);
  for (int i = 0; i < info.arg_count; ++i)
    if (!ends_within(info.args[i], INFO_VALUE_MAX + 1)) return fail("argument %d runs past", i);
  const char *data_file = info_data_file(&info);
  if (!data_file || !ends_within(data_file, INFO_VALUE_MAX + 1)) return fail("no data file text");
  (void)info_error_limit(&info);
  return true;
}

bool fuzz_summary(const uint8_t *data, size_t size) {
  clean_work_dir();
  const std::string path = work_file("57026.err");
  if (!write_file(path, data, size)) return fail("cannot write the file");
  memset(&fuzz_report_summary, 0, sizeof fuzz_report_summary);
  memset(&fuzz_info_file, 0, sizeof fuzz_info_file);
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return fail("cannot open the file");
  char message[256];
  memset(message, 0, sizeof message);
  read_report(file, &fuzz_report_summary, nullptr, message, sizeof message);
  if (!ends_within(message, sizeof message)) return fail("the reason runs past its buffer");
  rewind(file);
  memset(&fuzz_rule_meta, 0, sizeof fuzz_rule_meta);
  memset(message, 0, sizeof message);
  read_rule_meta(file, &fuzz_rule_meta, message, sizeof message);
  if (!ends_within(message, sizeof message)) return fail("the metadata's reason runs past");
  if (fuzz_rule_meta.country_rule_count < 0 || fuzz_rule_meta.country_rule_count > RULE_META_MAX)
    return fail("%d country rules kept", fuzz_rule_meta.country_rule_count);
  rewind(file);
  memset(&fuzz_valid_entries, 0, sizeof fuzz_valid_entries);
  read_valid_entries(file, &fuzz_valid_entries);
  if (fuzz_valid_entries.count < 0 || fuzz_valid_entries.count > VALID_ENTRIES_MAX ||
      fuzz_valid_entries.list_count < 0 || fuzz_valid_entries.list_count > CODE_LISTS_MAX)
    return fail("%d entries in %d lists kept", fuzz_valid_entries.count,
                fuzz_valid_entries.list_count);
  for (int i = 0; i < fuzz_valid_entries.count; ++i) {
    const ValidEntry &e = fuzz_valid_entries.entries[i];
    if (!ends_within(e.list, sizeof e.list) || !ends_within(e.code, sizeof e.code) ||
        !ends_within(e.text, sizeof e.text))
      return fail("entry %d runs past its buffers", i);
  }
  rewind(file);
  read_info_file(file, &fuzz_info_file);
  rewind(file);
  read_long_texts(file, &fuzz_report_summary);
  fclose(file);
  return summary_kept_in_bounds(fuzz_report_summary) && info_kept_in_bounds(fuzz_info_file) &&
         root_untouched();
}

const FuzzTargetEntry fuzz_targets[] = {
    {"line", fuzz_line},
    {"date_pattern", fuzz_date_pattern},
    {"profile", fuzz_profile},
    {"long_texts", fuzz_long_texts},
    {"short_texts", fuzz_short_texts},
    {"reference", fuzz_reference},
    {"run_57026", fuzz_run_57026},
    {"run_57025", fuzz_run_57025},
    {"summary", fuzz_summary},
};
const size_t fuzz_target_count = sizeof fuzz_targets / sizeof *fuzz_targets;

const FuzzTargetEntry *find_fuzz_target(const char *name) {
  for (size_t i = 0; i < fuzz_target_count; ++i)
    if (strcmp(fuzz_targets[i].name, name) == 0) return &fuzz_targets[i];
  return nullptr;
}

void fuzz_set_data_dirs(const char *source_data_dir, const char *build_data_dir) {
  source_data = source_data_dir;
  build_data = build_data_dir;
}

const char *fuzz_failure(void) {
  return failure_text.c_str();
}

void fuzz_child_exit(int status) {
  if (child_coverage.shared)
    memcpy(child_coverage.shared, __start___sancov_cntrs, child_coverage.size);
  fflush(nullptr);
  _exit(status);
}
