// Run records where people keep them, rewritten by an ordinary user: in a
// shared folder that the user may not write, through a symbolic link to a
// shared copy, and in a file that a group shares. The tests run as root and
// let the child become the user (numeric ids, no account needed); they are
// skipped when not run as root.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

const uid_t kUser = 61001;
const gid_t kUserGroup = 61001;
const uid_t kOwner = 61000;
const gid_t kSharedGroup = 62000;

const char *const kControl = "0053_026.ctl";
const std::string kOldControl = "; prepared by the office\n[Contact]\nName=Jo\nTelephone=1\n";

std::string sample_data() {
  std::ifstream in(source_data_dir() + "/sample-contract.csv", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void prepare(const WorkDir &dir) {
  dir.copy_shipped_data("57026");
  dir.write("sample.csv", sample_data());
}

// The child becomes the user, member of `groups`, and checks that it can
// still reach the folder (a TMPDIR inside a private folder could hide it).
void run_as_user(WorkDir &dir, std::vector<gid_t> groups) {
  const std::string path = dir.path();
  dir.set_child_setup([path, groups] {
    return setgroups(groups.size(), groups.data()) == 0 && setgid(kUserGroup) == 0 &&
           setuid(kUser) == 0 && access(path.c_str(), R_OK | X_OK) == 0;
  });
}

const std::vector<std::string> kArgs = {"sample.csv", "-q", "-c"};

// The same run as root in a folder of its own: the records as they must be.
struct Reference {
  RunResult result;
  std::string info, control;
};

Reference reference_run() {
  WorkDir dir;
  prepare(dir);
  dir.write(kControl, kOldControl);
  Reference reference;
  reference.result = dir.run("57026", kArgs);
  reference.info = without_timing(dir.read("57026.INF"));
  reference.control = dir.read(kControl);
  return reference;
}

class SharedRecords : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary user";
    // Windows has no user and group ids to become, and wine maps every file
    // to the one user who runs it.
    if (windows_programs())
      GTEST_SKIP() << "needs POSIX user ids, which the Windows programs do not have";
    reference = reference_run();
    ASSERT_EQ(reference.result.status, 1) << reference.result;
    ASSERT_NE(reference.control.find("NumberOfRecords="), std::string::npos);
    prepare(dir);
  }

  // Runs as the user; false (the test skipped) when the child cannot
  // become the user.
  bool run(std::vector<gid_t> groups = {}) {
    run_as_user(dir, groups);
    result = dir.run("57026", kArgs);
    if (result.status == 126) return false;
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(without_timing(result.out), without_timing(reference.result.out)) << result;
    return true;
  }

  Reference reference;
  WorkDir dir;
  RunResult result;
};

// The folder is the office's (root's, not writable by the user); the run's
// files are prepared in it, writable by everyone. Nothing can be made
// beside them, so each record is rewritten in place.
TEST_F(SharedRecords, FolderTheUserMayNotWrite) {
  for (const char *name : {"57026.err", "57026.INF", kControl}) {
    dir.write(name, std::string("[Old]\nstale=1\n"));
    ASSERT_EQ(chmod(dir.file(name).c_str(), 0666), 0);
  }
  dir.write(kControl, kOldControl);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  if (!run()) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(without_timing(dir.read("57026.INF")), reference.info);
  EXPECT_EQ(dir.read(kControl), reference.control);
}

// The control file is a link to the shared copy in another folder: the copy
// is updated and the link stays a link.
TEST_F(SharedRecords, SymbolicLinkToSharedCopy) {
  const std::string shared = dir.file("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  dir.write(std::string("shared/") + kControl, kOldControl);
  ASSERT_EQ(chmod(dir.file(std::string("shared/") + kControl).c_str(), 0666), 0);
  ASSERT_EQ(symlink((std::string("shared/") + kControl).c_str(), dir.file(kControl).c_str()), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  if (!run()) GTEST_SKIP() << "cannot become an ordinary user";
  struct stat link;
  ASSERT_EQ(lstat(dir.file(kControl).c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(dir.read(std::string("shared/") + kControl), reference.control);
  EXPECT_EQ(directory_entries(shared), std::vector<std::string>{kControl});
}

// The control file belongs to a colleague and is shared through its group
// (mode 664, a group-writable folder); a member of the group runs the
// program. The new file keeps the group, so the colleague can still write it.
TEST_F(SharedRecords, FileSharedByAGroup) {
  dir.write(kControl, kOldControl);
  if (chown(dir.file(kControl).c_str(), kOwner, kSharedGroup) != 0 ||
      chown(dir.path().c_str(), kOwner, kSharedGroup) != 0)
    GTEST_SKIP() << "cannot give files away";
  ASSERT_EQ(chmod(dir.file(kControl).c_str(), 0664), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0775), 0);
  if (!run({kSharedGroup})) GTEST_SKIP() << "cannot become an ordinary user";
  struct stat control;
  ASSERT_EQ(stat(dir.file(kControl).c_str(), &control), 0);
  EXPECT_EQ(control.st_gid, kSharedGroup);
  EXPECT_EQ(control.st_mode & 07777, 0664u);
  EXPECT_EQ(dir.read(kControl), reference.control);
}

// A drop folder with the sticky bit, where only a file's owner may rename
// over it: a colleague's file that everyone may write is rewritten in place.
TEST_F(SharedRecords, StickyFolder) {
  dir.write(kControl, kOldControl);
  if (chown(dir.file(kControl).c_str(), kOwner, kOwner) != 0)
    GTEST_SKIP() << "cannot give files away";
  ASSERT_EQ(chmod(dir.file(kControl).c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  if (!run()) GTEST_SKIP() << "cannot become an ordinary user";
  struct stat control;
  ASSERT_EQ(stat(dir.file(kControl).c_str(), &control), 0);
  EXPECT_EQ(control.st_uid, kOwner);
  EXPECT_EQ(dir.read(kControl), reference.control);
}

}  // namespace
