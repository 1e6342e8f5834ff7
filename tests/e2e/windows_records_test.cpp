// What the Windows programs do with a run record or an output that is not
// the user's to write: another user's file, or a file with a second name, is
// replaced by a new file, never written into; a file of the folder's owner
// is the user's to read back. Wine, run as root, gives the files of each
// POSIX user an owner of their own, so a file given to another user id is
// another user's file to the Windows program. Skipped for every other
// program (their rules are in shared_records_test.cpp) and when not root.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace {

const uid_t kOther = 61002;
const char *const kControl = "0053_026.ctl";
const char *const kRecords[] = {"57026.err", "57026.INF", kControl};
const std::string kPlanted = "[Contact]\nName=Planted\nEmail=planted@example.org\n";
const std::vector<std::string> kArgs = {"sample.csv", "-q", "-c"};

void prepare(const WorkDir &dir) {
  dir.copy_shipped_data("57026");
  dir.write("sample.csv", shipped_file("sample-contract.csv"));
}

// A file's text read through a descriptor opened before the run: what the
// file under its old name holds now, whatever took that name since.
std::string text_of(int fd) {
  std::string text;
  char block[4096];
  off_t at = 0;
  for (ssize_t n; (n = pread(fd, block, sizeof block, at)) > 0; at += n) text.append(block, n);
  return text;
}

// The names in the folder that begin with `prefix` and go on after it.
std::vector<std::string> names_after(const WorkDir &dir, const std::string &prefix) {
  std::vector<std::string> names;
  DIR *folder = opendir(dir.path().c_str());
  if (!folder) return names;
  while (const dirent *entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
      names.push_back(name);
  }
  closedir(folder);
  return names;
}

class WindowsRecords : public testing::Test {
 protected:
  void SetUp() override {
    if (!windows_programs()) GTEST_SKIP() << "the Windows programs' own rules";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user id";
    WorkDir clean;
    prepare(clean);
    reference = clean.run("57026", kArgs);
    ASSERT_EQ(reference.status, 1) << reference;
    reference_info = without_timing(clean.read("57026.INF"));
    reference_control = clean.read(kControl);
    prepare(dir);
  }

  RunResult reference;
  std::string reference_info, reference_control;
  WorkDir dir;
};

// How the old file at each record's and the report's name is not one to
// write: another user's (open to all), or the user's own with a second name.
struct Stranger {
  const char *name;
  bool another_user;
};

class StrangeRecords : public WindowsRecords, public testing::WithParamInterface<Stranger> {};

TEST_P(StrangeRecords, AreReplacedAndNeverWrittenInto) {
  const Stranger &c = GetParam();
  int held[3];
  for (int i = 0; i < 3; ++i) {
    const std::string name = kRecords[i];
    dir.write(name, kPlanted);
    if (c.another_user) {
      ASSERT_EQ(chown(dir.file(name).c_str(), kOther, kOther), 0) << name;
      ASSERT_EQ(chmod(dir.file(name).c_str(), 0666), 0) << name;
    } else {
      ASSERT_EQ(link(dir.file(name).c_str(), dir.file(name + ".second").c_str()), 0) << name;
    }
    held[i] = open(dir.file(name).c_str(), O_RDONLY);
    ASSERT_GE(held[i], 0) << name;
  }
  RunResult r = dir.run("57026", kArgs);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(without_timing(r.out), without_timing(reference.out)) << r;
  for (int i = 0; i < 3; ++i) {
    const std::string name = kRecords[i];
    EXPECT_EQ(text_of(held[i]), kPlanted) << name << " was written into";
    close(held[i]);
    struct stat now;
    ASSERT_EQ(stat(dir.file(name).c_str(), &now), 0) << name;
    EXPECT_EQ(now.st_uid, 0u) << name;
    EXPECT_EQ(now.st_nlink, 1u) << name;
    EXPECT_TRUE(names_after(dir, name + ".").size() == (c.another_user ? 0u : 1u))
        << name << ": a temporary file is left";
  }
  // The planted contacts are not read back: the control file is made anew.
  EXPECT_EQ(dir.read(kControl), reference_control);
  EXPECT_EQ(without_timing(dir.read("57026.INF")), reference_info);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrangeRecords,
                         testing::Values(Stranger{"AnotherUsersFiles", true},
                                         Stranger{"FilesWithASecondName", false}),
                         [](const testing::TestParamInfo<Stranger> &info) {
                           return std::string(info.param.name);
                         });

// A folder that another user owns, with that user's control file in it (a
// coordinator's): the file is read back, its contacts kept.
TEST_F(WindowsRecords, FolderOwnersControlFileIsReadBack) {
  dir.write(kControl, kPlanted);
  ASSERT_EQ(chown(dir.file(kControl).c_str(), kOther, kOther), 0);
  ASSERT_EQ(chown(dir.path().c_str(), kOther, kOther), 0);
  RunResult r = dir.run("57026", kArgs);
  EXPECT_EQ(r.status, 1) << r;
  const std::string control = dir.read(kControl);
  EXPECT_NE(control.find("Name=Planted\n"), std::string::npos) << control;
  EXPECT_NE(control.find("NumberOfRecords="), std::string::npos) << control;
  EXPECT_TRUE(names_after(dir, std::string(kControl) + ".").empty());
}

}  // namespace
