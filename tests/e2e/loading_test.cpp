// The reference data as the programs load it at start-up: the loading
// messages, the places the code files are looked for, and the stops for
// missing files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

const char *const banner =
    "DORV Record Validation Program\n57026.\nValidation Rules Version 1.2\n"
    "Date written: 2007-08-31 10:04:56\n";

// A directory with small code files, the rule texts and an empty data file.
struct Fixture {
  WorkDir dir;
  Fixture() {
    for (const char *name : {"57026.bin", "57026rl.csv"}) {
      std::ifstream in(build_data_dir() + "/" + name, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      dir.write(name, content.str());
    }
    dir.write("postcode.csv", ",AB10 1AA,Aberdeen\n,B1 1AA,Birmingham\n");
    dir.write("klemcode.csv", ",A100,Pre-clinical medicine\n");
    dir.write("57026va.csv", "RECID,57026,Contract record\n\"INSTID\",\"0001\",\"Institution\"");
    dir.write("data.csv", "");
  }
};

const char *const loading_messages =
    "Loading POSTCODEs\n"
    "Finished Reading 2 POSTCODEs.\n"
    "POSTCODEs need 22 bytes of memory. 0 Reallocations were made\n\n"
    "Loading KLEMCODEs\n"
    "Finished Reading 1 KLEMCODEs.\n"
    "KLEMCODEs need 8 bytes of memory. 0 Reallocations were made\n\n"
    "Loading Valid Entries\n"
    "Finished Reading 2 Valid Entries.\n"
    "Valid Entries need 17 bytes of memory. 0 Reallocations were made\n\n";

TEST(Loading, MessagesInTheirOrder) {
  Fixture f;
  RunResult r = f.dir.run("57026", {"data.csv"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_NE(r.out.find(loading_messages), std::string::npos) << r;
  // -d9 echoes every stored text, in loading order.
  r = f.dir.run("57026", {"data.csv", "-d9"});
  EXPECT_NE(r.out.find("Loading POSTCODEs\nstralloc: AB10 1AA\nstralloc: B1 1AA\nFinished"),
            std::string::npos)
      << r;
  EXPECT_NE(r.out.find("stralloc: 57026\nstralloc: 0001\nFinished"), std::string::npos) << r;
  // Batch mode loads silently.
  r = f.dir.run("57026", {"data.csv", "-f7", "-obatch.out"});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.out, "") << r;
}

// The work folder's full path as the program sees it, with the separator
// after it: for the Windows programs (under wine) the Windows path, Z: and
// backslashes.
std::string full_path(const WorkDir &dir) {
  if (!windows_programs()) return dir.path() + "/";
  std::string path = "Z:" + dir.path() + "/";
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(Loading, CodeFilesUnderTheReferenceDirectory) {
  const struct {
    const char *switch_text;  // -p...; "-p@" puts the work folder's full path for the @
    const char *directory;    // where both files are put ("" for the file name prefix)
    const char *prefix;
  } cases[] = {{"-pref/", "ref", ""},
               {"-pref", "", "ref"},
               {"-p./ref/", "ref", ""},
               // A folder with a space, in the form the Windows guides give,
               // -p"C:\Ref Files/": the argument as the program receives it.
               {"-p@Ref Files/", "Ref Files", ""}};
  for (const auto &c : cases) {
    Fixture f;
    std::string switch_text = c.switch_text;
    // qemu-user, given a folder of the guest's libraries, takes a name that
    // starts at "/" from that folder first, and the programs walk a full
    // name from the root: under a qemu launcher the folder is named from
    // the work folder, as the space in its name is what this case is about.
    const bool from_root = !under_launcher() || windows_programs();
    if (switch_text.compare(0, 3, "-p@") == 0)
      switch_text = "-p" + (from_root ? full_path(f.dir) : std::string()) + &c.switch_text[3];
    std::string postcodes = f.dir.read("postcode.csv"), klem = f.dir.read("klemcode.csv");
    f.dir.remove("postcode.csv");
    f.dir.remove("klemcode.csv");
    if (c.directory[0]) mkdir(f.dir.file(c.directory).c_str(), 0755);
    std::string at = std::string(c.directory) + (c.directory[0] ? "/" : "") + c.prefix;
    f.dir.write(at + "postcode.csv", postcodes);
    f.dir.write(at + "klemcode.csv", klem);
    RunResult r = f.dir.run("57026", {"data.csv", switch_text});
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_NE(r.out.find(loading_messages), std::string::npos) << r;
  }
}

struct MissingCase {
  const char *missing;
  std::vector<std::string> args;
  int status;
  const char *stderr_tail;
};

TEST(Loading, MissingFilesStopTheRun) {
  const MissingCase cases[] = {
      {"postcode.csv", {"data.csv"}, 255, "Can't open: postcode.csv\n57026- Internal Error: #4\n"},
      {"klemcode.csv", {"data.csv"}, 255, "Can't open: klemcode.csv\n57026- Internal Error: #4\n"},
      {"57026va.csv", {"data.csv"}, 255, "Can't open: 57026va.csv\n57026- Internal Error: #4\n"},
      // The reference directory is no second place for the valid entries.
      {"57026va.csv",
       {"data.csv", "-p./"},
       255,
       "Can't open: 57026va.csv\n57026- Internal Error: #4\n"},
      {"57026.bin",
       {"data.csv", "-x", "-ut"},
       255,
       "Can't open: 57026.bin\n57026- Internal Error: #4\n"},
      // Batch mode: the code files stop silently, the rule texts do not.
      {"postcode.csv",
       {"data.csv", "-f3", "-obatch.out"},
       4,
       "00000000 #############    ### ######## 4      ####   #\n"},
      {"57026.bin",
       {"data.csv", "-f3", "-obatch.out"},
       4,
       "Can't open: 57026.bin\n00000000 #############    ### ######## 4      ####   #\n"},
  };
  for (const MissingCase &c : cases) {
    Fixture f;
    f.dir.remove(c.missing);
    RunResult r = f.dir.run("57026", c.args);
    EXPECT_EQ(r.status, c.status) << c.missing << r;
    const bool batch = c.status != 255;
    const std::string expected =
        batch ? std::string(c.stderr_tail) : banner + std::string(c.stderr_tail);
    EXPECT_EQ(r.err, expected) << c.missing << r;
  }
}

// A folder in a file's place opens for reading on POSIX systems and then
// fails every read; Windows does not open it. Either way the run stops as
// for a missing file, and no list is taken as empty.
struct UnreadableCase {
  const char *folder;  // made in place of the file
  std::vector<std::string> args;
  int status;
  const char *stderr_tail;
};

TEST(Loading, UnreadableFilesStopTheRun) {
  const char *const batch_stop = "00000000 #############    ### ######## 4      ####   #\n";
  const UnreadableCase cases[] = {
      {"postcode.csv", {"data.csv"}, 255, "Can't open: postcode.csv\n57026- Internal Error: #4\n"},
      // Found in the second place, the reference directory: named as it was looked for.
      {"ref/postcode.csv",
       {"data.csv", "-pref/"},
       255,
       "Can't open: postcode.csv\n57026- Internal Error: #4\n"},
      {"klemcode.csv", {"data.csv"}, 255, "Can't open: klemcode.csv\n57026- Internal Error: #4\n"},
      {"57026va.csv", {"data.csv"}, 255, "Can't open: 57026va.csv\n57026- Internal Error: #4\n"},
      {"57026.bin", {"data.csv", "-x"}, 255, "Can't open: 57026.bin\n57026- Internal Error: #4\n"},
      // A normal run does not read the long texts.
      {"57026rl.csv", {"data.csv"}, 1, ""},
      // Batch mode: the code files stop silently, the rule texts do not.
      {"57026va.csv", {"data.csv", "-f3", "-obatch.out"}, 4, ""},
      {"57026.bin", {"data.csv", "-f3", "-obatch.out"}, 4, "Can't open: 57026.bin\n"},
      {"57026rl.csv", {"data.csv", "-f3", "-obatch.out"}, 4, "Can't open: 57026rl.csv\n"},
  };
  for (const UnreadableCase &c : cases) {
    Fixture f;
    const std::string folder = c.folder;
    const size_t slash = folder.find('/');
    f.dir.remove(folder.substr(slash == std::string::npos ? 0 : slash + 1));
    if (slash != std::string::npos) mkdir(f.dir.file(folder.substr(0, slash)).c_str(), 0755);
    ASSERT_EQ(mkdir(f.dir.file(folder).c_str(), 0755), 0) << folder;
    RunResult r = f.dir.run("57026", c.args);
    EXPECT_EQ(r.status, c.status) << folder << r;
    const bool batch = c.args.size() > 2 && c.args[1] == "-f3";
    if (batch) {
      EXPECT_EQ(r.err, c.stderr_tail + std::string(batch_stop)) << folder << r;
      EXPECT_NE(f.dir.read("00000003.INF").find("InternalError=IERR_FINPUT"), std::string::npos)
          << folder << r;
    } else {
      EXPECT_EQ(r.err, banner + std::string(c.stderr_tail)) << folder << r;
      EXPECT_EQ(r.out.find("Complete.") == std::string::npos, c.status == 255) << folder << r;
    }
  }
}

TEST(Loading, OverlongReferencePathIsRefused) {
  Fixture f;
  f.dir.remove("klemcode.csv");
  const std::string directory(250, 'd');  // 250 + "klemcode.csv" > 255
  RunResult r = f.dir.run("57026", {"data.csv", "-p" + directory});
  EXPECT_EQ(r.status, 255) << r;
  EXPECT_EQ(r.err, banner + std::string("Reference path too long (at most 255 characters): ") +
                       directory +
                       "klemcode.csv\nCan't open: klemcode.csv\n57026- Internal Error: #4\n")
      << r;
}

}  // namespace
