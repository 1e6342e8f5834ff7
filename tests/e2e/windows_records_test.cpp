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
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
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

// Sets or clears the immutable flag of a file or a folder (root, on a file
// system that has the flag): an immutable file cannot be removed, nor can a
// name in an immutable folder, so a deletion fails as a locked file's would.
bool set_immutable(const std::string &path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

// The flag for the rest of a test, cleared however it ends.
class Immutable {
 public:
  explicit Immutable(std::string path) : path_(std::move(path)), set_(set_immutable(path_, true)) {}
  ~Immutable() {
    if (set_) set_immutable(path_, false);
  }
  Immutable(const Immutable &) = delete;
  Immutable &operator=(const Immutable &) = delete;
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_;
};
const char *const kNoImmutableFlag = "the file system of the work folder has no immutable flag";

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

// Another user's information file in a folder that lets no name be made or
// removed (as a folder where the user may write files but not delete them):
// it can be neither removed nor replaced, and is never written into, so the
// run stops before it reads any data.
TEST_F(WindowsRecords, AnotherUsersRecordThatStaysStopsTheRun) {
  dir.write("57026.INF", kPlanted);
  ASSERT_EQ(chown(dir.file("57026.INF").c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(dir.file("57026.INF").c_str(), 0666), 0);
  // The user's own report, written in place, and the files in which the
  // harness keeps a run's input and output.
  for (const char *name : {"57026.err", ".stdin", ".stdout", ".stderr"}) dir.write(name, "");
  Immutable kept(dir.path());
  if (!kept.set()) GTEST_SKIP() << kNoImmutableFlag;
  RunResult r = dir.run("57026", kArgs);
  EXPECT_EQ(r.status, 255) << r;
  const std::string stop = "Can't write: 57026.INF\n57026- Internal Error: #5\n";
  EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), stop.size())), stop) << r;
  EXPECT_EQ(r.out.find("Complete."), std::string::npos) << r;
  EXPECT_EQ(dir.read("57026.INF"), kPlanted);
}

}  // namespace
