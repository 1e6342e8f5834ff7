// dorv-check, the desktop user's check of a data file, and the Windows
// command files that start it: the validator and dorv-summary run in the
// check folder, the country is asked once and kept, and the next check of
// the same file is compared with the last.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

// The folder part of a program's path.
std::string folder_of(const std::string &path) {
  return path.substr(0, path.find_last_of('/'));
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

const char DATA_FILE[] =
    "my data \xC5\x81\xC3\xB3"
    "d\xC5\xBA.csv";  // "my data Łódź.csv"

TEST(Check, KeepsTheCountryAndComparesTheNextCheckOfTheSameFile) {
  if (under_launcher()) GTEST_SKIP() << "dorv-check starts the programs itself, not the launcher";
  WorkDir dir;
  dir.copy_shipped_data("57026");
  dir.write(DATA_FILE, shipped_file("sample-contract-mistakes.csv"));
  // The programs of the build, where dorv-check looks for them when they do
  // not lie beside it; no display, so the page's name is printed.
  const std::string path = folder_of(program_path("57026")) + ":" +
                           folder_of(program_path("dorv-summary")) + ":" + getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const std::string check = program_path("dorv-check");
  const std::string page_line = "The summary page: " + dir.path() + "/57026.html\n";

  // No file named: it is asked for, and typed in quotes as a dragged name
  // comes; then the country, a wrong answer asked again.
  RunResult first = dir.run_command(check, {"dorv-check", "contract"},
                                    std::string("\"") + DATA_FILE + "\"\n9\n1\n");
  EXPECT_EQ(first.status, 0) << first;  // the validator's: errors found
  EXPECT_TRUE(contains(first.out, "\nNot ready to submit: 11 errors in 10 records\n" + page_line))
      << first;
  EXPECT_TRUE(contains(dir.read("dorv-check.ini"), "\ncountry=1\n")) << dir.read("dorv-check.ini");
  EXPECT_TRUE(contains(dir.read("57026.INF"), "=-g1\n")) << dir.read("57026.INF");
  EXPECT_TRUE(contains(dir.read("57026.INF"), "=-uc\n")) << dir.read("57026.INF");

  // Fixed: nothing is asked, the last report is kept and the page counts
  // the progress since it.
  dir.write(DATA_FILE, shipped_file("sample-contract.csv"));
  RunResult fixed = dir.run_command(check, {"dorv-check", "contract", DATA_FILE, "-q"});
  EXPECT_EQ(fixed.status, 1) << fixed;
  EXPECT_TRUE(contains(fixed.out, "\nReady to submit\n" + page_line)) << fixed;
  EXPECT_TRUE(
      contains(dir.read("57026.html"), "Since the last check: 11 fixed, 0 new, 0 still open"));
  EXPECT_FALSE(dir.read("57026-previous.err").empty());

  // Another file is not compared with this one's report; a country switch
  // is taken for the one check.
  dir.write("other.csv", shipped_file("sample-contract.csv"));
  RunResult other = dir.run_command(check, {"dorv-check", "contract", "other.csv", "-g2"});
  EXPECT_EQ(other.status, 1) << other;
  EXPECT_FALSE(contains(dir.read("57026.html"), "Since the last check"));
  EXPECT_TRUE(contains(dir.read("57026.INF"), "=-g2\n")) << dir.read("57026.INF");
  EXPECT_FALSE(contains(dir.read("57026.INF"), "=-g1\n")) << dir.read("57026.INF");
  EXPECT_TRUE(contains(dir.read("dorv-check.ini"), "\ncountry=1\n"));

  // Where there is a display the page is opened, not named; a browser that
  // fails to open it leaves the name printed.
  const WorkDir bin;
  bin.write("xdg-open", "#!/bin/sh\necho \"$1\" >>\"" + dir.file("opened") + "\"\nexit $FAIL\n");
  ASSERT_EQ(chmod(bin.file("xdg-open").c_str(), 0755), 0);
  setenv("PATH", (bin.path() + ":" + path).c_str(), 1);
  setenv("DISPLAY", ":9", 1);
  setenv("FAIL", "0", 1);
  RunResult opened = dir.run_command(check, {"dorv-check", "contract", "other.csv"});
  EXPECT_EQ(opened.status, 1) << opened;
  EXPECT_EQ(dir.read("opened"), "57026.html\n");
  EXPECT_FALSE(contains(opened.out, "The summary page")) << opened;
  setenv("FAIL", "3", 1);
  RunResult unopened = dir.run_command(check, {"dorv-check", "contract", "other.csv"});
  EXPECT_TRUE(contains(unopened.out, page_line)) << unopened;

  // A run that stops at its start still shows its page, which says so; the
  // status is the program's.
  dir.remove("postcode.csv");
  RunResult stopped = dir.run_command(check, {"dorv-check", "contract", "other.csv"});
  EXPECT_EQ(stopped.status, 255) << stopped;
  EXPECT_TRUE(contains(stopped.err, "Can't open: postcode.csv")) << stopped;
  EXPECT_TRUE(
      contains(stopped.out, "\nThe run did not finish: it stopped during its start\n" + page_line))
      << stopped;
}

// The ZIP's command file under wine: a file dropped on it (its name after
// the command file's, as Explorer passes it), then a double click with the
// name typed in. The ZIP's folder is copied into the test's folder, which
// is then the check folder.
TEST(Check, CommandFileChecksADroppedOrTypedFile) {
  if (!windows_programs()) GTEST_SKIP() << "the command file runs under wine only";
  WorkDir dir;
  const std::string zip = folder_of(program_path("57026"));
  for (const char *name :
       {"57026.exe", "dorv-summary.exe", "dorv-check.exe", "Check contract file.bat"}) {
    RunResult copied = dir.run_command("/bin/cp", {"cp", zip + "/" + name, dir.file(name)});
    ASSERT_EQ(copied.status, 0) << copied;
  }
  dir.copy_shipped_data("57026");
  dir.write(DATA_FILE, shipped_file("sample-contract-mistakes.csv"));
  // A command file of the test's own, without blanks in its name, so that
  // cmd /c takes it as it is; it passes its arguments on as a drop does.
  dir.write("drop.bat", "@call \"%~dp0Check contract file.bat\" %*\r\n");
  std::string windows_dir = "Z:" + dir.path();
  for (char &c : windows_dir)
    if (c == '/') c = '\\';
  const std::string data = windows_dir + "\\" + DATA_FILE;
  const std::string page_line = "The summary page: " + windows_dir + "\\57026.html\r\n";

  // The input: the country, then the key that closes the window (the
  // command file's status is that of its pause).
  RunResult dropped =
      dir.run_command("wine", {"wine", "cmd", "/c", "drop.bat", data, "--no-open"}, "1\n\n");
  EXPECT_TRUE(contains(dropped.out, "Not ready to submit: 11 errors in 10 records\r\n" + page_line))
      << dropped;
  EXPECT_TRUE(contains(dir.read("dorv-check.ini"), "\ncountry=1\n")) << dir.read("dorv-check.ini");

  dir.write(DATA_FILE, shipped_file("sample-contract.csv"));
  RunResult typed =
      dir.run_command("wine", {"wine", "cmd", "/c", "drop.bat", "--no-open"}, data + "\n\n");
  EXPECT_TRUE(contains(typed.out, "Ready to submit\r\n" + page_line)) << typed;
  EXPECT_TRUE(
      contains(dir.read("57026.html"), "Since the last check: 11 fixed, 0 new, 0 still open"));
}

}  // namespace
