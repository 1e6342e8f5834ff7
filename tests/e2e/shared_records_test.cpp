// Run records where people keep them, rewritten by an ordinary user: in a
// shared folder that the user may not write, through a symbolic link to a
// shared copy, and in a file that a group shares; and what another user of
// a shared folder can put in the place of a record or another output file.
// The tests run as root and let the child become the user (numeric ids, no
// account needed), who runs a copy of the program that it can reach; they
// are skipped when not run as root.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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
// still reach the folder and the program (a TMPDIR inside a private folder
// could hide them).
void run_as_user(WorkDir &dir, std::vector<gid_t> groups, const ProgramCopy &program) {
  const std::string path = dir.path(), executable = program.path();
  dir.set_child_setup([path, executable, groups] {
    return setgroups(groups.size(), groups.data()) == 0 && setgid(kUserGroup) == 0 &&
           setuid(kUser) == 0 && access(path.c_str(), R_OK | X_OK) == 0 &&
           access(executable.c_str(), X_OK) == 0;
  });
}

const char *const kCannotRunAsUser =
    "cannot become an ordinary user who reaches the work folder and the program (a private "
    "TMPDIR?)";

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
    ASSERT_TRUE(program.ok()) << "cannot copy the program to " << program.path();
    prepare(dir);
  }

  // Runs as the user; false (the test skipped) when the child cannot
  // become the user.
  bool run(std::vector<gid_t> groups = {}) {
    run_as_user(dir, groups, program);
    result = program.run(dir, kArgs);
    if (result.status == 126) return false;
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(without_timing(result.out), without_timing(reference.result.out)) << result;
    return true;
  }

  Reference reference;
  ProgramCopy program;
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
  if (!run()) GTEST_SKIP() << kCannotRunAsUser;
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
  if (!run()) GTEST_SKIP() << kCannotRunAsUser;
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
  if (!run({kSharedGroup})) GTEST_SKIP() << kCannotRunAsUser;
  struct stat control;
  ASSERT_EQ(stat(dir.file(kControl).c_str(), &control), 0);
  EXPECT_EQ(control.st_gid, kSharedGroup);
  EXPECT_EQ(control.st_mode & 07777, 0664u);
  EXPECT_EQ(dir.read(kControl), reference.control);
}

// A drop folder with the sticky bit, where only a file's owner may rename
// over it: the folder owner's file that everyone may write is rewritten in
// place.
TEST_F(SharedRecords, StickyFolder) {
  dir.write(kControl, kOldControl);
  ASSERT_EQ(chmod(dir.file(kControl).c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  if (!run()) GTEST_SKIP() << kCannotRunAsUser;
  struct stat control;
  ASSERT_EQ(stat(dir.file(kControl).c_str(), &control), 0);
  EXPECT_EQ(control.st_uid, 0u);
  EXPECT_EQ(dir.read(kControl), reference.control);
}

// ---------------------------------------------------------------------------
// Hostile folders
// ---------------------------------------------------------------------------

// The victim's own folder elsewhere (mode 0700), with a file that no run of
// this folder may touch.
const std::string kPrivate = "[Private]\nkept=1\n";

// What another user of the run's folder (mode 01777) puts in the place of
// a record or an output file, before the run or while it loads its
// reference files.
struct HostileCase {
  const char *name;
  bool as_user;        // the run as the user, else as root
  uid_t folder_owner;  // of the run's folder and of the private folder
  std::function<void(const WorkDir &dir, const std::string &outside)> plant;
  bool while_loading;  // planted once the run has removed the old information file
  std::vector<std::string> args;
  int status;
  std::string err_end;
  std::function<void(const WorkDir &dir, const Reference &reference, const RunResult &result)>
      check;
  mode_t folder_mode = 01777;  // of the run's folder, whose group the user is in
  bool summary = false;        // dorv-summary makes the page of the report after the run
};

void PrintTo(const HostileCase &c, std::ostream *os) {
  *os << c.name;
}

// A link made by `owner` in the run's folder.
void plant_link(const WorkDir &dir, const char *name, const std::string &target, uid_t owner) {
  ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0);
  ASSERT_EQ(lchown(dir.file(name).c_str(), owner, owner), 0);
}

bool is_link(const WorkDir &dir, const char *name) {
  struct stat st;
  return lstat(dir.file(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

const std::string kCannotWriteControl = "Can't write: 0053_026.ctl\n57026- Internal Error: #5\n";
const std::vector<std::string> kBatchArgs = {"sample.csv", "-f7", "-obatch.out"};
// A batch run's stop, with internal error 4, before it has read a line.
const std::string kBatchStartStop = "00000000 #############    ### ######## 4      ####   #\n";

// A file made by `owner` in the run's folder, that everyone may write.
void plant_file(const WorkDir &dir, const char *name, const std::string &text, uid_t owner) {
  dir.write(name, text);
  ASSERT_EQ(chown(dir.file(name).c_str(), owner, kSharedGroup), 0);
  ASSERT_EQ(chmod(dir.file(name).c_str(), 0666), 0);
}

// A named pipe in the place of a file: no run may wait at it.
void plant_pipe(const WorkDir &dir, const char *name, uid_t owner) {
  dir.remove(name);
  ASSERT_EQ(mkfifo(dir.file(name).c_str(), 0666), 0);
  ASSERT_EQ(chown(dir.file(name).c_str(), owner, kSharedGroup), 0);
}

uid_t owner_of(const WorkDir &dir, const char *name) {
  struct stat st;
  return lstat(dir.file(name).c_str(), &st) == 0 ? st.st_uid : (uid_t)-1;
}

// The seconds that the last hostile run took.
double last_run_seconds;

const std::string kOldReport = "the report of an earlier run\n";
const std::string kOldInfo = "[Main]\nExitCode=1\n";
const std::string kCannotWriteInfo = "Can't write: 57026.INF\n57026- Internal Error: #5\n";

const HostileCase hostile_cases[] = {
    // A link to the victim's private file, waiting for a run with -c as root.
    {"LinkPlantedBeforeTheRun", false, 0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, kControl, outside + "/target", kOwner);
     },
     false, kArgs, 255, kCannotWriteControl,
     [](const WorkDir &dir, const Reference &, const RunResult &r) {
       EXPECT_TRUE(is_link(dir, kControl));
       EXPECT_EQ(r.out.find("Updating Control File"), std::string::npos) << r;
     }},
    // The batch information file is removed at the start and written at the
    // end of the start-up: a link in its place stops the run at once.
    {"BatchInformationFileLinkPlantedBeforeTheRun", false, 0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, "00000007.INF", outside + "/00000007.INF", kOwner);
     },
     false, kBatchArgs, 5, " 5      ####   #\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_TRUE(is_link(dir, "00000007.INF"));
     }},
    // Planted after the old information file was removed: the write at the
    // end of the start-up meets it.
    {"LinkPlantedWhileTheReferenceFilesLoad",
     false,
     0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, "57026.INF", outside + "/57026.INF", kOwner);
     },
     true,
     {"sample.csv", "-q"},
     255,
     "Can't write: 57026.INF\n57026- Internal Error: #5\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_TRUE(is_link(dir, "57026.INF"));
     }},
    // The user's own drop folder and the user's own link to the user's copy
    // elsewhere: followed, the copy updated, the link kept.
    {"OwnLinkInOwnFolder", true, kUser,
     [](const WorkDir &dir, const std::string &outside) {
       dir.write("outside-copy", kOldControl);
       ASSERT_EQ(rename(dir.file("outside-copy").c_str(), (outside + "/target").c_str()), 0);
       ASSERT_EQ(chown((outside + "/target").c_str(), kUser, kUserGroup), 0);
       plant_link(dir, kControl, outside + "/target", kUser);
     },
     false, kArgs, 1, "",
     [](const WorkDir &dir, const Reference &reference, const RunResult &r) {
       EXPECT_TRUE(is_link(dir, kControl));
       EXPECT_EQ(dir.read(kControl), reference.control);
       EXPECT_EQ(without_timing(r.out), without_timing(reference.result.out)) << r;
     }},
    // Root's record in a shared drop folder, and a user's batch run there:
    // it may neither replace nor write the file, and says so.
    {"RecordOwnedByAnotherUser", true, 0,
     [](const WorkDir &dir, const std::string &) {
       dir.write("00000007.INF", "[Main]\nExitCode=1\n");
       ASSERT_EQ(chmod(dir.file("00000007.INF").c_str(), 0644), 0);
     },
     false, kBatchArgs, 5, " 5      ####   #\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_EQ(dir.read("00000007.INF"), "[Main]\nExitCode=1\n");
     }},
    // The run's other output files: a link under the error report, a batch
    // file or the -o file stops the run as a file that cannot be opened
    // does, before anything is written through it.
    {"LinkPlantedUnderTheErrorReport",
     false,
     0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, "57026.err", outside + "/target", kOwner);
     },
     false,
     {"sample.csv", "-q"},
     255,
     "Can't open: 57026.err\n57026- Internal Error: #5\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_TRUE(is_link(dir, "57026.err"));
     }},
    {"LinkPlantedUnderABatchFile", false, 0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, "00000007.ERRORS", outside + "/target", kOwner);
     },
     false, kBatchArgs, 4, "Can't open: 00000007.ERRORS\n" + kBatchStartStop,
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_TRUE(is_link(dir, "00000007.ERRORS"));
       EXPECT_NE(dir.read("00000007.INF").find("InternalError=IERR_FINPUT"), std::string::npos);
     }},
    {"LinkPlantedUnderTheBatchOutput", false, 0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, "batch.out", outside + "/target", kOwner);
     },
     false, kBatchArgs, 4, kBatchStartStop,
     [](const WorkDir &dir, const Reference &, const RunResult &r) {
       EXPECT_TRUE(is_link(dir, "batch.out"));
       EXPECT_EQ(r.err, kBatchStartStop) << r;
       EXPECT_FALSE(dir.exists("00000007.ERRORS"));
     }},
    {"FolderInTheRecordsPlace", false, 0,
     [](const WorkDir &dir, const std::string &) {
       ASSERT_EQ(mkdir(dir.file(kControl).c_str(), 0755), 0);
       ASSERT_EQ(chown(dir.file(kControl).c_str(), kOwner, kOwner), 0);
     },
     false, kArgs, 255, kCannotWriteControl,
     [](const WorkDir &dir, const Reference &, const RunResult &r) {
       EXPECT_EQ(directory_entries(dir.file(kControl)), std::vector<std::string>{});
       EXPECT_EQ(r.out.find("Updating Control File"), std::string::npos) << r;
     }},
    // Another user's information file that everyone may write, in a sticky
    // folder: it can be neither removed nor trusted, and the run stops
    // before it reads a line, leaving it as it was.
    {"AnotherUsersRecordInAStickyFolder", true, 0,
     [](const WorkDir &dir, const std::string &) {
       plant_file(dir, "57026.INF", kOldInfo, kOwner);
     },
     false, kArgs, 255, kCannotWriteInfo,
     [](const WorkDir &dir, const Reference &, const RunResult &r) {
       EXPECT_EQ(dir.read("57026.INF"), kOldInfo);
       EXPECT_EQ(r.out.find("Loading"), std::string::npos) << r;
     }},
    // Another user's control file with contacts of its own: neither kept nor
    // written.
    {"AnotherUsersSeededControlFileInAStickyFolder", true, 0,
     [](const WorkDir &dir, const std::string &) {
       plant_file(dir, kControl, kOldControl, kOwner);
     },
     false, kArgs, 255, kCannotWriteControl,
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_EQ(dir.read(kControl), kOldControl);
     }},
    // The same in a team folder without the sticky bit, where teammates
    // check files in turn: each record is replaced by one of the user's own,
    // made without what the teammate's held.
    {"TeammatesRecordsInATeamFolder", true, 0,
     [](const WorkDir &dir, const std::string &) {
       plant_file(dir, "57026.INF", kOldInfo, kOwner);
       plant_file(dir, "57026.err", kOldReport, kOwner);
       plant_file(dir, kControl, kOldControl, kOwner);
     },
     false, kArgs, 1, "",
     [](const WorkDir &dir, const Reference &reference, const RunResult &r) {
       for (const char *name : {"57026.INF", "57026.err", kControl})
         EXPECT_EQ(owner_of(dir, name), kUser) << name;
       EXPECT_EQ(without_timing(dir.read("57026.INF")), reference.info);
       EXPECT_EQ(dir.read(kControl).find("Jo"), std::string::npos);
       EXPECT_NE(r.out.find("Edit the control file to include a Contact Name"), std::string::npos)
           << r;
     },
     02770},
    // A pipe with a reader at the information file's name gets nothing.
    {"AnotherUsersPipeAtTheInformationFile", true, 0,
     [](const WorkDir &dir, const std::string &) { plant_pipe(dir, "57026.INF", kOwner); }, false,
     kArgs, 255, kCannotWriteInfo,
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       struct stat st;
       ASSERT_EQ(lstat(dir.file("57026.INF").c_str(), &st), 0);
       EXPECT_TRUE(S_ISFIFO(st.st_mode));
       EXPECT_LT(last_run_seconds, 1.0);
     }},
    // A team folder with the sticky bit: a teammate's links are followed no
    // more than a stranger's in /tmp.
    {"TeammatesLinksInAStickyTeamFolder",
     true,
     0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, "57026.err", outside + "/target", kOwner);
       plant_link(dir, "57026.INF", outside + "/target", kOwner);
     },
     false,
     {"sample.csv", "-q"},
     255,
     "Can't open: 57026.err\n57026- Internal Error: #5\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_TRUE(is_link(dir, "57026.err"));
       EXPECT_TRUE(is_link(dir, "57026.INF"));
     },
     03770},
    // Reference files that are pipes stop the run at once, never waited
    // for; as for a missing one, the old report is emptied and the old
    // information file removed first, so neither is taken for this run's.
    {"PipeAsAReferenceFile",
     false,
     0,
     [](const WorkDir &dir, const std::string &) {
       dir.write("57026.err", kOldReport);
       dir.write("57026.INF", kOldInfo);
       plant_pipe(dir, "postcode.csv", 0);
     },
     false,
     {"sample.csv", "-q"},
     255,
     "Can't open: postcode.csv\n57026- Internal Error: #4\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_EQ(dir.read_bytes("57026.err"), "");
       EXPECT_FALSE(dir.exists("57026.INF"));
       EXPECT_LT(last_run_seconds, 1.0);
     }},
    {"PipeAsTheLongTextFile", false, 0,
     [](const WorkDir &dir, const std::string &) { plant_pipe(dir, "57026rl.csv", 0); }, false,
     kBatchArgs, 4, "Can't open: 57026rl.csv\n" + kBatchStartStop,
     [](const WorkDir &, const Reference &, const RunResult &) {
       EXPECT_LT(last_run_seconds, 1.0);
     }},
    // A root run in the user's own folder keeps the user's private
    // information file the user's, and private.
    {"RootRunOnTheUsersPrivateRecord",
     false,
     kUser,
     [](const WorkDir &dir, const std::string &) {
       dir.write("57026.INF", kOldInfo);
       ASSERT_EQ(chown(dir.file("57026.INF").c_str(), kUser, kUserGroup), 0);
       ASSERT_EQ(chmod(dir.file("57026.INF").c_str(), 0600), 0);
     },
     false,
     {"sample.csv", "-q"},
     1,
     "",
     [](const WorkDir &dir, const Reference &reference, const RunResult &) {
       struct stat st;
       ASSERT_EQ(stat(dir.file("57026.INF").c_str(), &st), 0);
       EXPECT_EQ(st.st_uid, kUser);
       EXPECT_EQ(st.st_gid, kUserGroup);
       EXPECT_EQ(st.st_mode & 07777, 0600u);
       EXPECT_NE(without_timing(dir.read("57026.INF")).find("NumberOfRecords=12"),
                 std::string::npos)
           << reference.info;
     },
     0755},
    // The summary page: another user's link at its name is not followed,
    // and nothing is removed.
    {"LinkPlantedAtTheSummaryPage",
     true,
     0,
     [](const WorkDir &dir, const std::string &outside) {
       plant_link(dir, "57026.html", outside + "/target", kOwner);
     },
     false,
     {"sample.csv", "-q", "-uc"},
     1,
     "dorv-summary: 57026.html: cannot create the page\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_TRUE(is_link(dir, "57026.html"));
     },
     01777,
     true},
    {"AnotherUsersFileAtTheSummaryPage",
     false,
     0,
     [](const WorkDir &dir, const std::string &) {
       plant_file(dir, "57026.html", "<p>the other user's</p>\n", kOwner);
     },
     false,
     {"sample.csv", "-q", "-uc"},
     1,
     "dorv-summary: 57026.html: cannot create the page\n",
     [](const WorkDir &dir, const Reference &, const RunResult &) {
       EXPECT_EQ(dir.read("57026.html"), "<p>the other user's</p>\n");
     },
     01777,
     true},
};

class HostileFolder : public testing::TestWithParam<HostileCase> {
 protected:
  // Runs the program and, for a case planted while the run loads, plants
  // once the old information file is gone: the run then loads a postcode
  // file long enough for the plant to come before the write at the end of
  // the start-up.
  RunResult run(const HostileCase &c, const std::string &outside) {
    if (!c.while_loading) return program.run(dir, c.args);
    std::string postcodes = dir.read("postcode.csv");
    for (int i = 0; i < 2000000; ++i) postcodes += ",ZZ" + std::to_string(i) + " 1AA,Town\n";
    dir.write("postcode.csv", postcodes);
    dir.write("57026.INF", "[Main]\nExitCode=1\n");
    RunResult result;
    std::atomic<bool> done{false};
    std::thread running([&] {
      result = program.run(dir, c.args);
      done = true;
    });
    struct stat old;
    while (!done && lstat(dir.file("57026.INF").c_str(), &old) == 0) {
    }
    const bool in_time = !done;
    if (in_time) c.plant(dir, outside);
    running.join();
    EXPECT_TRUE(in_time) << "the run ended before the old information file went" << result;
    return result;
  }

  ProgramCopy program;
  WorkDir dir;
};

// Whatever is planted, nothing outside the run's folder is written, and a
// record that cannot be written safely stops the run with internal error 5.
TEST_P(HostileFolder, NothingOutsideIsWritten) {
  const HostileCase &c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  if (under_launcher()) GTEST_SKIP() << "needs POSIX user ids, which a launcher does not have";
  const Reference reference = reference_run();
  ASSERT_TRUE(program.ok()) << "cannot copy the program to " << program.path();
  WorkDir private_dir;
  const std::string outside = private_dir.path();
  private_dir.write("target", kPrivate);
  ASSERT_EQ(chown(outside.c_str(), c.folder_owner, c.folder_owner), 0);
  ASSERT_EQ(chmod(outside.c_str(), 0700), 0);
  prepare(dir);
  // The folder's owner put the reference files there.
  for (const std::string &name : directory_entries(dir.path()))
    ASSERT_EQ(chown(dir.file(name).c_str(), c.folder_owner, c.folder_owner), 0);
  ASSERT_EQ(chown(dir.path().c_str(), c.folder_owner, kSharedGroup), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), c.folder_mode), 0);
  if (!c.while_loading) c.plant(dir, outside);
  if (c.as_user) run_as_user(dir, {kSharedGroup}, program);
  const auto start = std::chrono::steady_clock::now();
  RunResult r = run(c, outside);
  last_run_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (r.status == 126) GTEST_SKIP() << kCannotRunAsUser;
  if (c.summary) {
    ASSERT_EQ(r.status, 1) << r;
    const ProgramCopy summary("dorv-summary");
    ASSERT_TRUE(summary.ok());
    r = summary.run(dir, {"57026.err"});
  }
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), c.err_end.size())), c.err_end) << r;
  if (c.status != 1) {
    EXPECT_EQ(r.out.find("Complete."), std::string::npos) << r;
  }
  EXPECT_EQ(directory_entries(outside), std::vector<std::string>{"target"});
  if (c.folder_owner == 0) {
    EXPECT_EQ(private_dir.read("target"), kPrivate);
  }
  c.check(dir, reference, r);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFolder, testing::ValuesIn(hostile_cases),
                         [](const testing::TestParamInfo<HostileCase> &i) {
                           return std::string(i.param.name);
                         });

// The default reference folder is the parent: in a folder open to all (a
// work folder in /tmp) a code list that a stranger left there is refused,
// and one of the folder's owner is read.
TEST(ReferenceFolder, AStrangersCodeListInTheParentIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  if (under_launcher()) GTEST_SKIP() << "needs POSIX user ids, which a launcher does not have";
  WorkDir parent;
  ASSERT_EQ(chmod(parent.path().c_str(), 01777), 0);
  ASSERT_EQ(mkdir(parent.file("work").c_str(), 0755), 0);
  prepare(parent);
  ASSERT_EQ(rename(parent.file("sample.csv").c_str(), parent.file("work/sample.csv").c_str()), 0);
  ASSERT_EQ(rename(parent.file("57026va.csv").c_str(), parent.file("work/57026va.csv").c_str()), 0);
  const std::vector<std::string> run = {"sh", "-c", "cd work && exec \"$0\" sample.csv -q",
                                        program_path("57026")};
  for (const uid_t owner : {kOwner, (uid_t)0}) {
    ASSERT_EQ(chown(parent.file("klemcode.csv").c_str(), owner, owner), 0);
    const RunResult r = parent.run_command("/bin/sh", run);
    if (owner == kOwner) {
      EXPECT_EQ(r.status, 255) << r;
      EXPECT_NE(r.err.find("Can't open: klemcode.csv\n"), std::string::npos) << r;
    } else {
      EXPECT_EQ(r.status, 1) << r;
    }
  }
}

// Two runs of one program started together in one folder: the second waits
// for the first, says so once, and the report is the second run's, whole.
TEST(OneRunAtATime, TheSecondRunWaitsForTheFirst) {
  if (under_launcher()) GTEST_SKIP() << "the second run is started through a shell";
  WorkDir dir, console;
  dir.copy_shipped_data("57026");
  const std::string mistakes = shipped_file("sample-contract-mistakes.csv");
  const std::string first_line = mistakes.substr(0, mistakes.find('\n') + 1);
  std::string many;
  for (int i = 0; i < 200000; ++i) many += first_line;
  dir.write("a.csv", many);
  dir.write("b.csv", mistakes);
  RunResult first, second;
  std::thread running([&] { first = dir.run("57026", {"a.csv", "-q", "-x", "-e0"}); });
  // The second starts once the first holds its folder: its report exists.
  for (int tries = 0; tries < 2000 && !dir.exists("57026.err"); ++tries) usleep(1000);
  // Its console is caught in a folder of its own, away from the first's.
  second = console.run_command("/bin/sh", {"sh", "-c", "cd \"$1\" && exec \"$0\" b.csv -q -x",
                                           program_path("57026"), dir.path()});
  running.join();
  EXPECT_EQ(first.status, 0) << first;
  EXPECT_EQ(second.status, 0) << second;
  const std::string waiting = "Another run of 57026 is using this folder; waiting for it to end.\n";
  EXPECT_NE(second.out.find(waiting), std::string::npos) << second;
  EXPECT_EQ(second.out.find(waiting), second.out.rfind(waiting)) << second;
  EXPECT_EQ(first.out.find(waiting), std::string::npos) << first;
  WorkDir alone;
  alone.copy_shipped_data("57026");
  alone.write("b.csv", mistakes);
  alone.run("57026", {"b.csv", "-q", "-x"});
  const std::string report = dir.read_bytes("57026.err");
  EXPECT_TRUE(report == alone.read_bytes("57026.err"))
      << report.size() << " bytes, " << std::count(report.begin(), report.end(), '\0')
      << " of them NUL";
  EXPECT_NE(dir.read("57026.INF").find("Arg001=b.csv"), std::string::npos);
}

}  // namespace
