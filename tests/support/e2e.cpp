/*
 * Runs a program in a temporary directory of its own and hands back its exit status, both output
 * streams and the files it wrote. A run goes from the record code through program_path and, when
 * the environment names a launcher, a longer command line, down to one fork-and-exec routine. Text
 * read back under a launcher is rewritten to look like that of a direct run, so the same
 * expectations serve both. The rest builds input lines and evens out elapsed times for comparison.
 */
#include "e2e.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

std::ostream &operator<<(std::ostream &os, const RunResult &r) {
  return os << "\n--- command: " << r.command << "\n--- in: " << r.dir
            << "\n--- exit status: " << r.status << "\n--- stdout:\n"
            << r.out << "\n--- stderr:\n"
            << r.err << "\n---\n";
}

// A file that cannot be opened reads as "", the same as an empty one; callers that must tell them
// apart need WorkDir::exists.
static std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Programs may run through a launcher: the words of DORV_TEST_LAUNCHER put
// before the program. With DORV_TEST_PROGRAMS the programs are those of that
// folder: the Windows ones, <code>.exe, under wine, or those of another
// processor under its emulator ("qemu-aarch64 -L /usr/aarch64-linux-gnu");
// without it the launcher (an emulator such as "qemu-x86_64 -cpu Nehalem")
// runs the build's own.
static std::vector<std::string> launcher_words() {
  std::vector<std::string> words;
  const char *launcher = getenv("DORV_TEST_LAUNCHER");
  std::istringstream in(launcher ? launcher : "");
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The answer is worked out once and kept, so changing the variable later in the process has no
// effect here.
bool under_launcher() {
  static const bool launched = !launcher_words().empty();
  return launched;
}

// The folder counts only together with a launcher; set alone, or set to an empty text, it is
// ignored.
static bool programs_folder() {
  const char *programs = getenv("DORV_TEST_PROGRAMS");
  return under_launcher() && programs && *programs;
}

bool windows_programs() {
  static const bool windows = programs_folder() && [] {
    const std::vector<std::string> words = launcher_words();
    const std::string &launcher = words[0];
    // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare "wine" is compared
    // from its start. Only four characters are compared: "/usr/bin/wine64" matches too.
    return launcher.compare(launcher.find_last_of('/') + 1, 4, "wine") == 0;
  }();
  return windows;
}

// Compacts the text in place: to never passes from, so no character is overwritten before it is
// read. "a\r\nb" becomes "a\nb", while a CR without an LF after it stays.
static std::string with_lf_line_ends(std::string text) {
  size_t to = 0;
  for (size_t from = 0; from < text.size(); ++from)
    if (!(text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n'))
      text[to++] = text[from];
  text.resize(to);
  return text;
}

// The launcher hands a program its full path as argv[0] (under wine its
// Windows path, "Z:" and the path with backslashes), where a console passes
// what was typed; and Windows ends lines with CR LF. The console output and
// files are compared with the program named as the test names it and, for
// the Windows programs, LF line ends.
static std::string as_launched_text(std::string text) {
  for (const char *code : {"57026", "57025"}) {
    std::string shown = program_path(code);
    if (windows_programs()) {
      shown = "Z:" + shown;
      for (char &c : shown)
        if (c == '/') c = '\\';
    }
    const std::string name = code;
    // The search resumes after the inserted name, so replaced text is not scanned again.
    for (size_t at = text.find(shown); at != std::string::npos; at = text.find(shown, at))
      text.replace(at, shown.size(), name), at += name.size();
  }
  return windows_programs() ? with_lf_line_ends(text) : text;
}

WorkDir::WorkDir() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorv-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer rather
  // than the string's constant text.
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) abort();
  path_ = buffer.data();
}

WorkDir::~WorkDir() {
  // A failed test keeps its directory for inspection.
  const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
  // There is no current test when the object is destroyed outside one; the directory is then
  // removed.
  if (info && info->result() && info->result()->Failed()) {
    fprintf(stderr, "kept work directory %s\n", path_.c_str());
    return;
  }
  // Permissions are restored first because rm cannot empty a folder that a test made unreadable or
  // read-only.
  std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void WorkDir::write(const std::string &name, const std::string &content) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << content;
}

std::string WorkDir::read(const std::string &name) const {
  return under_launcher() ? as_launched_text(slurp(file(name))) : slurp(file(name));
}

std::string WorkDir::read_bytes(const std::string &name) const {
  return slurp(file(name));
}

bool WorkDir::exists(const std::string &name) const {
  struct stat st;
  return stat(file(name).c_str(), &st) == 0;
}

void WorkDir::remove(const std::string &name) const {
  unlink(file(name).c_str());
}

void WorkDir::write_small_reference_files(const std::string &record_code) const {
  write("postcode.csv", "P,AB1 2CD,x\n");
  write("klemcode.csv", "K,K100,x\n");
  write(record_code + "va.csv", "RECID," + record_code + ",x\n");
}

// A source file that cannot be read is written as an empty file, with no error raised here.
void WorkDir::copy_shipped_data(const std::string &record_code) const {
  const std::string from_source[] = {record_code + "va.csv", "klemcode.csv", "postcode.csv"};
  for (const std::string &name : from_source) write(name, slurp(source_data_dir() + "/" + name));
  const std::string from_build[] = {record_code + ".bin", record_code + "rl.csv"};
  for (const std::string &name : from_build) write(name, slurp(build_data_dir() + "/" + name));
}

RunResult WorkDir::run(const std::string &record_code, const std::vector<std::string> &args,
                       const std::string &input) const {
  return run_program(record_code, program_path(record_code), args, input);
}

RunResult WorkDir::run_program(const std::string &record_code, const std::string &program,
                               const std::vector<std::string> &args,
                               const std::string &input) const {
  // For a direct run argv[0] is the record code while the file executed is the program's full
  // path.
  std::vector<std::string> argv{record_code};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!under_launcher()) return run_command(program, argv, input);
  std::vector<std::string> launched = launcher_words();
  // qemu-user passes the program the name typed after -0 as argv[0], as a
  // console does; limits on what a run may write then count the same bytes.
  const std::string &launcher = launched[0];
  const size_t base = launcher.find_last_of('/') + 1;
  // The option goes after the launcher's own words and before the program, since whatever follows
  // the program is passed on as its arguments.
  if (launcher.compare(base, 5, "qemu-") == 0) launched.insert(launched.end(), {"-0", record_code});
  launched.push_back(program);
  launched.insert(launched.end(), args.begin(), args.end());
  RunResult r = run_command(launched[0], launched, input);
  r.out = as_launched_text(r.out);
  r.err = as_launched_text(r.err);
  return r;
}

RunResult WorkDir::run_command(const std::string &executable, const std::vector<std::string> &argv,
                               const std::string &input) const {
  RunResult r;
  r.dir = path_;
  for (const std::string &a : argv) r.command += (r.command.empty() ? "" : " ") + a;
  std::string out_path = path_ + "/.stdout", err_path = path_ + "/.stderr",
              in_path = path_ + "/.stdin";
  // Written by the parent before the fork, so a file-size limit set in the child cannot cut the
  // input short.
  write(".stdin", input);
  // Empties the stdio buffers before the fork, so the child starts without a copy of the parent's
  // pending output.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(path_.c_str()) != 0) _exit(127);
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    // Runs after the streams are open, so a change of user or a limit does not stop them from
    // being opened; a file-size limit still covers what the program writes to them.
    if (child_setup_ && !child_setup_()) _exit(126);
    std::vector<char *> cargv;
    for (const std::string &a : argv) cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);
    if (executable.find('/') == std::string::npos)
      execvp(executable.c_str(), cargv.data());  // a launcher found on the PATH
    else
      execv(executable.c_str(), cargv.data());
    // Reached only when exec fails. _exit leaves without running the test process's exit handlers
    // in the child.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal gives -1, which no ordinary exit status can equal.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  // The capture files are removed so that the directory holds only the test's files and the
  // program's own.
  unlink(out_path.c_str()), unlink(err_path.c_str()), unlink(in_path.c_str());
  return r;
}

// path_ is built from folder_, which works because folder_ is declared first and members are
// initialised in declaration order.
ProgramCopy::ProgramCopy(const std::string &record_code)
    : record_code_(record_code), path_(folder_.file(record_code)) {
  const std::string bytes = slurp(program_path(record_code));
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
  // fchmod sets the mode again because the umask may have reduced the one given to open. The
  // folder is opened up as well, since mkdtemp makes it accessible to its owner only.
  ok_ = !bytes.empty() && fd >= 0 &&
        write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size() && fchmod(fd, 0755) == 0 &&
        chmod(folder_.path().c_str(), 0755) == 0;
  // Closed before any run: Linux refuses to execute a file that is still open for writing. A
  // failed close also clears ok_, as a write error may surface only there.
  if (fd >= 0 && close(fd) != 0) ok_ = false;
}

RunResult ProgramCopy::run(const WorkDir &dir, const std::vector<std::string> &args) const {
  return dir.run_program(record_code_, path_, args);
}

std::string program_path(const std::string &record_code) {
  const char *programs = getenv("DORV_TEST_PROGRAMS");
  if (programs_folder()) {
    char *folder = realpath(programs, nullptr);  // the name the launcher shows is absolute
    std::string path = std::string(folder ? folder : programs) + "/" + record_code +
                       (windows_programs() ? ".exe" : "");
    free(folder);
    return path;
  }
  if (record_code == "dorv-summary") return PROGRAM_SUMMARY;
  if (record_code == "dorv-check") return PROGRAM_CHECK;
  // Any code not matched above gets the 57025 program.
  return record_code == "57026" ? PROGRAM_57026 : PROGRAM_57025;
}
std::string source_data_dir() {
  return SOURCE_DATA_DIR;
}
std::string build_data_dir() {
  return BUILD_DATA_DIR;
}
std::string shipped_file(const std::string &name) {
  return slurp(source_data_dir() + "/" + name);
}

std::string without_timing(const std::string &text) {
  static const std::regex console("\n[0-9]+ seconds elapsed\\.");
  static const std::regex info("SecondsElapsed=[0-9]+");
  std::string r = std::regex_replace(text, console, "\n0 seconds elapsed.");
  return std::regex_replace(r, info, "SecondsElapsed=0");
}

std::vector<std::string> changed_values(const std::vector<std::string> &valid,
                                        const FieldChanges &changes) {
  std::vector<std::string> values = valid;
  // Field numbers start at 1, so field 3 changes values[2]; at() throws for a number outside the
  // record.
  for (const auto &c : changes) values.at(c.first - 1) = c.second;
  return values;
}

std::string comma_joined(const std::vector<std::string> &values, bool quoted) {
  std::string line;
  for (const std::string &v : values) {
    if (!line.empty()) line += ',';
    line += quoted ? "\"" + v + "\"" : v;
  }
  return line;
}

// "AB" in a width of 5 becomes "AB" and three spaces. Values beyond the end of widths are added
// without padding.
std::string fixed_joined(const std::vector<std::string> &values,
                         const std::vector<size_t> &widths) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) {
    line += values[i];
    if (i < widths.size() && values[i].size() < widths[i])
      line += std::string(widths[i] - values[i].size(), ' ');
  }
  return line;
}
