// End-to-end harness: a fresh work directory per test, files written into
// it, the real program run there, and everything it wrote read back.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "files.h"

struct RunResult {
  int status = -1;  // exit status (0..255), or -1 when the program did not exit
  std::string out;  // standard output
  std::string err;  // standard error
  std::string command;
  std::string dir;
};

// Printed on a failed assertion: the command, the directory, the status and
// both streams.
std::ostream &operator<<(std::ostream &os, const RunResult &r);

class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir &) = delete;
  WorkDir &operator=(const WorkDir &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  void write(const std::string &name, const std::string &content) const;
  std::string read(const std::string &name) const;        // "" when missing
  std::string read_bytes(const std::string &name) const;  // as written, line ends included
  bool exists(const std::string &name) const;
  void remove(const std::string &name) const;

  // One-line reference files for a program ("57026" or "57025"): postcode
  // AB1 2CD, subject code K100, and the record code as RECID's valid entry.
  void write_small_reference_files(const std::string &record_code) const;

  // Copies the shipped reference data and rule texts of a program
  // ("57026" or "57025") into the directory.
  void copy_shipped_data(const std::string &record_code) const;

  // Runs the program of the record code ("57026", "57025"), or
  // "dorv-summary", in the directory with argv[0] set to that name, so that
  // console output does not depend on where the build lives.
  RunResult run(const std::string &record_code, const std::vector<std::string> &args,
                const std::string &input = "") const;
  // The same with another copy of that record's program, run through the
  // launcher as the build's own is.
  RunResult run_program(const std::string &record_code, const std::string &program,
                        const std::vector<std::string> &args, const std::string &input = "") const;
  // Runs any executable with the given arguments (argv[0] included).
  RunResult run_command(const std::string &executable, const std::vector<std::string> &argv,
                        const std::string &input = "") const;

  // Called in the child of every later run, just before the program starts
  // (a file-size limit, another user); when it returns false the child ends
  // with status 126 instead.
  void set_child_setup(std::function<bool()> setup) { child_setup_ = std::move(setup); }

 private:
  std::string path_;
  std::function<bool()> child_setup_;
};

// The program of a record code copied into a folder of its own (mode 0755),
// for a test that runs it as another user: the build's own program may lie
// under a private folder (a clone in a folder of mode 0700). It needs only
// the system's libraries.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string &record_code = "57026");
  ProgramCopy(const ProgramCopy &) = delete;
  ProgramCopy &operator=(const ProgramCopy &) = delete;

  bool ok() const { return ok_; }
  const std::string &path() const { return path_; }

  // The copy run in `dir` as `WorkDir::run` runs the build's program.
  RunResult run(const WorkDir &dir, const std::vector<std::string> &args) const;

 private:
  WorkDir folder_;
  std::string record_code_, path_;
  bool ok_ = false;
};

// The console output and information file with the elapsed seconds set to
// 0, so that a run that crosses a second boundary compares the same.
std::string without_timing(const std::string &text);

// Test records: a valid record's values with some fields changed (by 1-based
// field number), joined as a comma-separated or a fixed-length line without
// its line end.
using FieldChanges = std::vector<std::pair<int, const char *>>;
std::vector<std::string> changed_values(const std::vector<std::string> &valid,
                                        const FieldChanges &changes);
std::string comma_joined(const std::vector<std::string> &values, bool quoted = false);
// Each value left-justified in its width (a longer value is kept whole).
std::string fixed_joined(const std::vector<std::string> &values, const std::vector<size_t> &widths);

// Path of the built program of a record code (or of "dorv-summary",
// "dorv-check"): under
// a launcher with DORV_TEST_PROGRAMS set, the program in that folder.
std::string program_path(const std::string &record_code);
// True when the programs run through a launcher (DORV_TEST_LAUNCHER: "wine"
// for the Windows programs, or an emulator of another processor such as
// "qemu-x86_64 -cpu Nehalem" for the build's own). Their console output and
// the text files read back with WorkDir::read then name the program as
// typed, without the full path the launcher passes.
bool under_launcher();
// True when the programs under the launcher are the Windows ones
// (DORV_TEST_PROGRAMS is set and the launcher is wine): what is read back with WorkDir::read then
// has CR LF read as LF, and the tests that need POSIX users, limits or a folder opened as a file
// pass over them.
bool windows_programs();
// Directories of the shipped data and of the data the build makes.
std::string source_data_dir();
std::string build_data_dir();
// The content of a file of the shipped data ("sample-person.csv").
std::string shipped_file(const std::string &name);
