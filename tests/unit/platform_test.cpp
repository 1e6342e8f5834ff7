// The platform unit: replacing a record by a finished temporary one or in
// place, following a record's links only where no other user can have
// planted them, removing a record, opening an output file, and telling two
// names of one file apart from two files.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e.h"
#include "files.h"

namespace {

const uid_t kOther = 61000;

std::vector<std::string> names_in(const WorkDir &dir) {
  return directory_entries(dir.path());
}

mode_t mode_of(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool replace_with(const std::string &path, const char *text) {
  FileReplacement replacement;
  if (!replacement_begin(&replacement, path.c_str())) return false;
  fputs(text, replacement.file);
  return replacement_commit(&replacement);
}

TEST(FileReplacement, ReplacesAFileThatExistsAndKeepsItsPermissions) {
  WorkDir dir;
  dir.write("57026.INF", "[Main]\nold=1\n");
  ASSERT_EQ(chmod(dir.file("57026.INF").c_str(), 0640), 0);
  ASSERT_TRUE(replace_with(dir.file("57026.INF"), "[Main]\nnew=2\n"));
  EXPECT_EQ(dir.read("57026.INF"), "[Main]\nnew=2\n");
  EXPECT_EQ(mode_of(dir.file("57026.INF")), 0640u);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.INF"});
}

TEST(FileReplacement, MakesAFileThatDidNotExist) {
  WorkDir dir;
  ASSERT_TRUE(replace_with(dir.file("0001_026.ctl"), "[Control]\n"));
  EXPECT_EQ(dir.read("0001_026.ctl"), "[Control]\n");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(mode_of(dir.file("0001_026.ctl")), 0666u & ~mask);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"0001_026.ctl"});
}

TEST(FileReplacement, AbandonedOrImpossibleLeavesEverythingAsItWas) {
  WorkDir dir;
  dir.write("57026.INF", "old\n");
  ASSERT_EQ(mkdir(dir.file("0001_026.ctl").c_str(), 0755), 0);
  FileReplacement replacement;
  ASSERT_TRUE(replacement_begin(&replacement, dir.file("57026.INF").c_str()));
  fputs("half", replacement.file);
  replacement_abandon(&replacement);
  EXPECT_EQ(dir.read("57026.INF"), "old\n");
  EXPECT_FALSE(replacement_begin(&replacement, dir.file("no-folder/57026.INF").c_str()));
  EXPECT_FALSE(replacement_begin(&replacement, std::string(PLATFORM_PATH_SIZE, 'a').c_str()));
  EXPECT_FALSE(replacement_begin(&replacement, dir.file("0001_026.ctl").c_str()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(replacement_begin(&replacement, (dir.file("57026.INF") + "/").c_str()));
  EXPECT_EQ(names_in(dir).size(), 2u);
}

// In place only where the folder refuses this user a new file: the text is
// the whole file afterwards, however long the old one was. Out of
// descriptors, the record is not rewritten at all.
TEST(FileReplacement, InPlaceOnlyWhereTheFolderRefusesANewFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user that may not write the folder";
  WorkDir dir;
  const std::string path = dir.file("57026.INF");
  dir.write("57026.INF", "[Old]\n" + std::string(500, 'o') + "\n");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const int status = in_child([&] {
    if (setgid(kOther) != 0 || setuid(kOther) != 0) return 77;
    return replace_with(path, "[Main]\nnew=1\n") ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "cannot become an ordinary user";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(dir.read("57026.INF"), "[Main]\nnew=1\n");
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.INF"});

  // In a drop folder a colleague's record is written in place, but not
  // through a second name that someone gave another file there.
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  ASSERT_EQ(chown(path.c_str(), kOther + 1, kOther + 1), 0);
  ASSERT_EQ(link(path.c_str(), dir.file("second-name").c_str()), 0);
  const int linked = in_child([&] {
    if (setgid(kOther) != 0 || setuid(kOther) != 0) return 77;
    return replace_with(path, "[Main]\nlinked=1\n") ? 1 : 0;
  });
  EXPECT_EQ(linked, 0);
  EXPECT_EQ(dir.read("57026.INF"), "[Main]\nnew=1\n");
  dir.remove("second-name");

  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  const int crowded = in_child([&] {
    // Room for the folder and the record, none for the temporary file.
    const int lowest = open("/dev/null", O_RDONLY);
    struct rlimit limit = {(rlim_t)lowest + 2, (rlim_t)lowest + 2};
    if (lowest < 0 || close(lowest) != 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    return replace_with(path, "[Main]\ncrowded=1\n") ? 1 : 0;
  });
  EXPECT_EQ(crowded, 0);
  EXPECT_EQ(dir.read("57026.INF"), "[Main]\nnew=1\n");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.INF"});
}

// A chain of links: the record's own name in `home`, then the names it
// leads through. Each link is made by root and given to its `owner`.
struct Link {
  const char *folder;  // under the work folder
  const char *name;
  const char *target;  // the link's text
  uid_t owner;
};

struct LinkCase {
  const char *name;
  std::vector<Link> links;
  mode_t shared_mode;  // the folder "shared"
  uid_t shared_owner;  // its owner
  bool followed;
};

class LinkRule : public testing::TestWithParam<LinkCase> {};

// Root follows each link only where the sticky-folder rule lets it: a link
// that may not be followed anywhere in the chain leaves everything behind
// it untouched, for a rewrite as for a removal.
TEST_P(LinkRule, EachLinkOfAChainIsJudgedInItsFolder) {
  const LinkCase &c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links to another user";
  WorkDir dir;
  for (const char *folder : {"home", "shared", "private"})
    ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0700), 0);
  ASSERT_EQ(chown(dir.file("shared").c_str(), c.shared_owner, c.shared_owner), 0);
  ASSERT_EQ(chmod(dir.file("shared").c_str(), c.shared_mode), 0);
  dir.write("private/0053_026.ctl", "[Private]\nkept=1\n");
  for (const Link &link : c.links) {
    const std::string at = dir.file(std::string(link.folder) + "/" + link.name);
    ASSERT_EQ(symlink(link.target, at.c_str()), 0) << at;
    ASSERT_EQ(lchown(at.c_str(), link.owner, link.owner), 0) << at;
  }
  const std::string record = dir.file("home/0053_026.ctl");
  const bool replaced = replace_with(record, "[Control]\nnew=1\n");
  const int error = errno;
  EXPECT_EQ(replaced, c.followed);
  if (!c.followed) {
    EXPECT_EQ(error, EACCES);
  }
  EXPECT_EQ(dir.read("private/0053_026.ctl"),
            c.followed ? "[Control]\nnew=1\n" : "[Private]\nkept=1\n");
  EXPECT_EQ(directory_entries(dir.file("private")), std::vector<std::string>{"0053_026.ctl"});
  FILE *read = record_open(record.c_str());
  EXPECT_EQ(read != nullptr, c.followed);
  if (read) fclose(read);
  EXPECT_EQ(record_remove(record.c_str()), c.followed);
  EXPECT_EQ(dir.exists("private/0053_026.ctl"), !c.followed);
  struct stat link;
  EXPECT_EQ(lstat(record.c_str(), &link), 0) << "the record's own link stays";
}

INSTANTIATE_TEST_SUITE_P(
    Chains, LinkRule,
    testing::Values(LinkCase{"OtherUsersLinkInAStickyFolder",
                             {{"shared", "0053_026.ctl", "../private/0053_026.ctl", kOther},
                              {"home", "0053_026.ctl", "../shared/0053_026.ctl", 0}},
                             01777,
                             0,
                             false},
                    LinkCase{"FolderOwnersLinkInAStickyFolder",
                             {{"shared", "0053_026.ctl", "../private/0053_026.ctl", kOther},
                              {"home", "0053_026.ctl", "../shared/0053_026.ctl", 0}},
                             01777,
                             kOther,
                             true},
                    LinkCase{"OtherUsersLinkInAStickyFolderNoOtherMayWrite",
                             {{"shared", "0053_026.ctl", "../private/0053_026.ctl", kOther},
                              {"home", "0053_026.ctl", "../shared/0053_026.ctl", 0}},
                             01755,
                             0,
                             true},
                    // Team folders: a teammate may write them, sticky or not.
                    LinkCase{"OtherUsersLinkInAStickyTeamFolder",
                             {{"shared", "0053_026.ctl", "../private/0053_026.ctl", kOther},
                              {"home", "0053_026.ctl", "../shared/0053_026.ctl", 0}},
                             03770,
                             0,
                             false},
                    LinkCase{"OtherUsersLinkInASetGroupIdTeamFolder",
                             {{"shared", "0053_026.ctl", "../private/0053_026.ctl", kOther},
                              {"home", "0053_026.ctl", "../shared/0053_026.ctl", 0}},
                             02775,
                             0,
                             false},
                    // The sticky folder is passed as a folder, through another user's
                    // link in it, on the way to the file.
                    LinkCase{"OtherUsersLinkToAFolderInAStickyFolder",
                             {{"shared", "inner", "../private", kOther},
                              {"home", "0053_026.ctl", "../shared/inner/0053_026.ctl", 0}},
                             01777,
                             0,
                             false},
                    LinkCase{"OwnLinkInAStickyFolder",
                             {{"shared", "inner", "../private", 0},
                              {"home", "0053_026.ctl", "../shared/inner/0053_026.ctl", kOther}},
                             01777,
                             kOther,
                             true}),
    [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

// In a shared folder a root run opens only an output that no other user can
// have put there for it. In a drop folder (sticky) what is refused is left
// exactly as it was, never emptied; in a team folder without the sticky bit
// it is replaced by a new file of the run's own, and a second name goes
// while the file it names keeps its text. The run's own file is emptied and
// a new one made.
TEST(OutputOpen, InASharedFolderStrangersFilesAreRefusedOrReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  for (const mode_t folder : {01777, 02775}) {
    WorkDir dir;
    const bool sticky = (folder & S_ISVTX) != 0;
    ASSERT_EQ(chmod(dir.path().c_str(), folder), 0);
    for (const char *name : {"other.err", "private", "own.err"}) dir.write(name, "kept\n");
    ASSERT_EQ(chown(dir.file("other.err").c_str(), kOther, kOther), 0);
    ASSERT_EQ(link(dir.file("private").c_str(), dir.file("second-name.err").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("other.fifo").c_str(), 0666), 0);
    ASSERT_EQ(chown(dir.file("other.fifo").c_str(), kOther, kOther), 0);
    // A reader is waiting, so that a pipe opened by mistake fails the test
    // rather than hanging it.
    const int reader = open(dir.file("other.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char *name : {"other.err", "second-name.err", "other.fifo", "own.err", "new.err"}) {
      const bool strangers = strncmp(name, "own", 3) != 0 && strncmp(name, "new", 3) != 0;
      errno = 0;
      FILE *file = output_open(dir.file(name).c_str());
      EXPECT_EQ(file != nullptr, !sticky || !strangers) << name << std::oct << folder;
      if (!file) {
        EXPECT_EQ(errno, EACCES) << name;
        continue;
      }
      fputs("new\n", file);
      EXPECT_EQ(fclose(file), 0);
    }
    close(reader);
    EXPECT_EQ(dir.read("other.err"), sticky ? "kept\n" : "new\n");
    EXPECT_EQ(dir.read("second-name.err"), sticky ? "kept\n" : "new\n");
    struct stat other;
    ASSERT_EQ(lstat(dir.file("other.fifo").c_str(), &other), 0);
    EXPECT_EQ(S_ISFIFO(other.st_mode), sticky);
    ASSERT_EQ(stat(dir.file("other.err").c_str(), &other), 0);
    EXPECT_EQ(other.st_uid, sticky ? kOther : 0u);
    EXPECT_EQ(dir.read("private"), "kept\n");
    EXPECT_EQ(dir.read("own.err"), "new\n");  // emptied: "kept\n" is longer
    EXPECT_EQ(dir.read("new.err"), "new\n");
  }
}

// A device or a pipe is written as it is: through the user's own link to
// /dev/null, and to /dev/stdout when that is a pipe (a link in /proc whose
// text names no file).
TEST(OutputOpen, DevicesAndPipesAsTheyAre) {
  WorkDir dir;
  ASSERT_EQ(symlink("/dev/null", dir.file("57026.err").c_str()), 0);
  FILE *null = output_open(dir.file("57026.err").c_str());
  ASSERT_NE(null, nullptr);
  EXPECT_GT(fputs("text\n", null), 0);
  EXPECT_EQ(fclose(null), 0);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.err"});
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int status = in_child([&] {
    close(ends[0]);
    if (dup2(ends[1], 1) != 1) return 2;
    FILE *out = output_open("/dev/stdout");
    return out && fputs("through the pipe\n", out) > 0 && fclose(out) == 0 ? 0 : 1;
  });
  close(ends[1]);
  char got[64] = "";
  const ssize_t n = read(ends[0], got, sizeof got - 1);
  close(ends[0]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(got, n > 0 ? (size_t)n : 0), "through the pipe\n");
}

TEST(SameFile, TheOpenFileUnderAnyOfItsNames) {
  WorkDir dir;
  dir.write("data.csv", "57026\n");
  dir.write("other.csv", "57026\n");
  ASSERT_EQ(link(dir.file("data.csv").c_str(), dir.file("57026.INF").c_str()), 0);
  ASSERT_EQ(symlink("data.csv", dir.file("57026.err").c_str()), 0);
  FILE *data = fopen(dir.file("data.csv").c_str(), "rb");
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(same_file(data, dir.file("data.csv").c_str()));
  EXPECT_TRUE(same_file(data, (dir.path() + "/./data.csv").c_str()));
  EXPECT_TRUE(same_file(data, dir.file("57026.INF").c_str()));   // a second name
  EXPECT_TRUE(same_file(data, dir.file("57026.err").c_str()));   // a link to it
  EXPECT_FALSE(same_file(data, dir.file("other.csv").c_str()));  // the same text
  EXPECT_FALSE(same_file(data, dir.file("missing.csv").c_str()));
  // The identity outlives the open file.
  const FileIdentity identity = file_identity(data);
  fclose(data);
  EXPECT_TRUE(names_file(identity, dir.file("57026.err").c_str()));
  EXPECT_FALSE(names_file(identity, dir.file("other.csv").c_str()));
  EXPECT_FALSE(names_file(FileIdentity{}, dir.file("data.csv").c_str()));
}

TEST(RecordRemove, ReadOnlyOrMissingAndThroughAnOwnLink) {
  WorkDir dir;
  dir.write("57026.INF", "old\n");
  ASSERT_EQ(chmod(dir.file("57026.INF").c_str(), 0444), 0);
  EXPECT_TRUE(record_remove(dir.file("57026.INF").c_str()));
  EXPECT_FALSE(dir.exists("57026.INF"));
  EXPECT_TRUE(record_remove(dir.file("missing").c_str()));
  // The file a link names goes; the link stays for the next write.
  dir.write("copy.INF", "old\n");
  ASSERT_EQ(symlink("copy.INF", dir.file("57026.INF").c_str()), 0);
  EXPECT_TRUE(record_remove(dir.file("57026.INF").c_str()));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.INF"});
  ASSERT_TRUE(replace_with(dir.file("57026.INF"), "new\n"));
  EXPECT_EQ(dir.read("copy.INF"), "new\n");
  // A loop is no record.
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  EXPECT_FALSE(record_remove(dir.file("loop").c_str()));
  EXPECT_EQ(record_open(dir.file("loop").c_str()), nullptr);
  EXPECT_EQ(errno, ELOOP);
}

// A reference file is a plain file, opened without waiting for anything; in
// a folder open to all, only the user's own or the folder owner's; in a
// team folder, a teammate's too.
TEST(InputOpen, OnlyPlainFilesAndNoStrangersInAFolderOpenToAll) {
  WorkDir dir;
  dir.write("postcode.csv", ",AB1 2CD,x\n");
  ASSERT_EQ(mkfifo(dir.file("pipe.csv").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.file("folder.csv").c_str(), 0755), 0);
  struct Case {
    const char *name;
    int error;  // 0: opened
  };
  for (const Case &c : {Case{"postcode.csv", 0}, Case{"pipe.csv", EINVAL},
                        Case{"folder.csv", EISDIR}, Case{"missing.csv", ENOENT}}) {
    errno = 0;
    FILE *file = input_open(dir.file(c.name).c_str());
    EXPECT_EQ(file != nullptr, c.error == 0) << c.name;
    EXPECT_EQ(file ? 0 : errno, c.error) << c.name;
    if (file) fclose(file);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  ASSERT_EQ(chown(dir.file("postcode.csv").c_str(), kOther, kOther), 0);
  for (const mode_t folder : {01777, 03770, 0755}) {
    ASSERT_EQ(chmod(dir.path().c_str(), folder), 0);
    FILE *file = input_open(dir.file("postcode.csv").c_str());
    EXPECT_EQ(file != nullptr, folder != 01777) << std::oct << folder;
    if (file) fclose(file);
  }
}

// One holder of a run lock at a time; the next waits, is told so once, and
// gets the lock as soon as the holder is gone, even killed.
TEST(RunLock, OneHolderAndNoneAfterItIsKilled) {
  WorkDir dir;
  const std::string lock = dir.file("57026.lock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    const char taken = run_lock_take(lock.c_str(), 0, nullptr) == RUN_LOCK_TAKEN ? 'y' : 'n';
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char taken = 'n';
  EXPECT_EQ(read(ready[0], &taken, 1), 1);
  close(ready[0]);
  EXPECT_EQ(taken, 'y');
  static int waits;
  EXPECT_EQ(in_child([&] {
              waits = 0;
              const RunLockResult result = run_lock_take(lock.c_str(), 0, [] { ++waits; });
              return result == RUN_LOCK_TIMED_OUT && waits == 1 ? 0 : 1;
            }),
            0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(
      in_child([&] { return run_lock_take(lock.c_str(), 5, nullptr) == RUN_LOCK_TAKEN ? 0 : 1; }),
      0);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.lock"});
  ASSERT_EQ(symlink("/dev/null", dir.file("57025.lock").c_str()), 0);
  EXPECT_EQ(
      in_child([&] {
        return run_lock_take(dir.file("57025.lock").c_str(), 0, nullptr) == RUN_LOCK_FAILED ? 0 : 1;
      }),
      0);
}

}  // namespace

// The last report kept beside the next one: a plain file is renamed over
// the kept one, a link in either name is neither followed nor moved, and in
// a drop folder another user's file stays where it is.
TEST(RecordKeep, RenamesOnlyAPlainFileOfTheFolder) {
  WorkDir dir;
  char here[PLATFORM_PATH_SIZE];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  dir.write("57026.err", "new\n");
  dir.write("57026-previous.err", "old\n");
  EXPECT_TRUE(record_keep("57026.err", "57026-previous.err"));
  EXPECT_EQ(dir.read("57026-previous.err"), "new\n");
  EXPECT_FALSE(dir.exists("57026.err"));
  errno = 0;
  EXPECT_FALSE(record_keep("57026.err", "57026-previous.err"));
  EXPECT_EQ(errno, ENOENT);

  dir.write("private", "kept\n");
  ASSERT_EQ(symlink("private", dir.file("57026.err").c_str()), 0);
  errno = 0;
  EXPECT_FALSE(record_keep("57026.err", "57026-previous.err"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(dir.read("57026.err"), "kept\n");  // still the link
  EXPECT_EQ(dir.read("57026-previous.err"), "new\n");
  EXPECT_FALSE(record_keep("../57026.err", "57026-previous.err"));

  if (geteuid() == 0) {
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    dir.write("57025.err", "theirs\n");
    ASSERT_EQ(chown(dir.file("57025.err").c_str(), kOther, kOther), 0);
    errno = 0;
    EXPECT_FALSE(record_keep("57025.err", "57025-previous.err"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dir.read("57025.err"), "theirs\n");
  }
  ASSERT_EQ(chdir(here), 0);
}
