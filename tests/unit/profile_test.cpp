// The section/key=value store: order of sections and keys after each
// rewrite, lookups, dropped lines, and the safe rewrite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "engine.h"
#include "files.h"

namespace {

// A null `before` means the file does not exist when the case starts. That differs from an empty
// string, which would create an empty file.
const char *const kMissing = nullptr;

// One profile_set call. A case makes its calls in list order, and the order matters because every
// call loads and saves the file again.
struct Set {
  const char *section, *key, *value;
};

// `after` is the exact text of the file, so it pins the order of sections and keys and the blank
// line that ends each section.
struct SetCase {
  const char *name;
  const char *before;  // file content, or kMissing
  std::vector<Set> sets;
  const char *after;
};

class ProfileSet : public testing::TestWithParam<SetCase> {};

// Each call names the file by path and leaves it complete on the disk, so the next call starts
// from what the last one saved. Comparing the text once at the end therefore checks the whole
// chain of loads and saves.
TEST_P(ProfileSet, FileAfterwards) {
  const SetCase &c = GetParam();
  WorkDir dir;
  const std::string path = dir.file("run.INF");
  // With kMissing nothing is written here, and the first profile_set has to create the file.
  if (c.before) dir.write("run.INF", c.before);
  for (const Set &s : c.sets) EXPECT_EQ(profile_set(s.section, s.key, s.value, path.c_str()), 1);
  EXPECT_EQ(dir.read("run.INF"), c.after);
}

// Longer than the 32-byte buffer of the lookup test, which holds 31 characters and the terminator.
const std::string kLong40(40, 'v');

// Loading reverses the order of sections and keys, and a new entry goes to the front. With B, A on
// the disk, a load gives A, B, and adding C saves C, A, B. The same reversal makes the last of two
// sections with one name the first match, so B=3 lands in [s] and [S] only moves behind it. An
// existing key takes the new value where it stands and keeps its spelling. A line such as
// "[Broken" opens no section, so the A=1 after it still belongs to [Main].
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSet,
    testing::Values(SetCase{"MissingFile",
                            kMissing,
                            {{"Main", "NumberOfRecords", "12"}},
                            "[Main]\nNumberOfRecords=12\n\n"},
                    SetCase{"SecondKeyGoesFirst",
                            kMissing,
                            {{"Main", "A", "1"}, {"Main", "B", "2"}},
                            "[Main]\nB=2\nA=1\n\n"},
                    SetCase{"ThirdKeyAfterReversal",
                            kMissing,
                            {{"Main", "A", "1"}, {"Main", "B", "2"}, {"Main", "C", "3"}},
                            "[Main]\nC=3\nA=1\nB=2\n\n"},
                    SetCase{"SectionsReverseToo",
                            kMissing,
                            {{"Main", "A", "1"}, {"Time", "B", "2"}, {"Args", "C", "3"}},
                            "[Args]\nC=3\n\n[Main]\nA=1\n\n[Time]\nB=2\n\n"},
                    SetCase{"ShorterValueLeavesNoTail",
                            kMissing,
                            {{"Main", "A", "a-rather-long-value"}, {"Main", "A", "x"}},
                            "[Main]\nA=x\n\n"},
                    SetCase{"CommentsBlankAndStrayLinesDropped",
                            "; comment\nA=before any section\n[Main]\n\nnot a key\n[Broken\nA=1\n",
                            {{"Main", "B", "2"}},
                            "[Main]\nB=2\nA=1\n\n"},
                    SetCase{"CaseInsensitiveNamesKeepFirstSpelling",
                            "[MAIN]\nkey=1\n",
                            {{"Main", "KEY", "2"}},
                            "[MAIN]\nkey=2\n\n"},
                    SetCase{"SpaceBeforeEqualsBelongsToKey",
                            "[Main]\nA =1\n",
                            {{"Main", "A", "2"}},
                            "[Main]\nA=2\nA =1\n\n"},
                    SetCase{"CrLfLinesAndLastLineWithoutEnd",
                            "[Main]\r\nA=1\r\nB=a b c",
                            {{"Main", "C", "3"}},
                            "[Main]\nC=3\nB=a b c\nA=1\n\n"},
                    SetCase{"TextAfterBracketIgnored",
                            "[Main] trailing\nA=1\n",
                            {{"Main", "A", "2"}},
                            "[Main]\nA=2\n\n"},
                    SetCase{"DuplicateSectionsBothKeptLastOneUpdated",
                            "[S]\nA=1\n[s]\nA=2\n",
                            {{"S", "B", "3"}},
                            "[s]\nB=3\nA=2\n\n[S]\nA=1\n\n"}),
    [](const testing::TestParamInfo<SetCase> &info) { return std::string(info.param.name); });

// `expected` is the value after any cut to the buffer, and its length is also the expected return
// value. An empty string stands for an empty value as well as for a missing key or section, which
// a lookup does not tell apart.
struct GetCase {
  const char *name;
  std::string content;
  const char *section, *key;
  std::string expected;
};

class ProfileGet : public testing::TestWithParam<GetCase> {};

// Checks the returned length, the text in the buffer and that the file is untouched, since a save
// during a lookup would reverse the order and drop comments.
TEST_P(ProfileGet, Value) {
  const GetCase &c = GetParam();
  WorkDir dir;
  dir.write("run.ctl", c.content);
  // Filled beforehand so that a lookup that finds nothing has to clear the buffer: were it left
  // alone, "stale" would show up in the comparison.
  char result[32] = "stale";
  EXPECT_EQ(profile_get(c.section, c.key, result, dir.file("run.ctl").c_str()), c.expected.size());
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(dir.read("run.ctl"), c.content) << "a lookup never rewrites the file";
}

// A forty-character value comes back as 31 characters with a length of 31, not 40. A carriage
// return is dropped only as part of a line end, so one at the very end of the file stays in the
// value. Of two sections with the same name only the last in the file is searched: with B in [S]
// and only A in the later [s], looking up B gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileGet,
    testing::Values(GetCase{"MixedCaseLookup", "[CONTACT]\nname=Jo\n", "Contact", "NaMe", "Jo"},
                    GetCase{"KeyWithSpaceNotFoundWithout", "[Main]\nA =1\n", "Main", "A", ""},
                    GetCase{"FortyCharactersCutTo31", "[Main]\nA=" + kLong40 + "\n", "Main", "A",
                            std::string(31, 'v')},
                    GetCase{"LastLineWithoutLineEnd", "[Main]\nA=abc", "Main", "A", "abc"},
                    GetCase{"CrWithoutLineFeedKept", "[Main]\nA=abc\r", "Main", "A", "abc\r"},
                    GetCase{"LastOfDuplicateSections", "[S]\nA=1\n[s]\nA=2\n", "S", "A", "2"},
                    GetCase{"OnlyFirstMatchingSectionSearched", "[S]\nB=1\n[s]\nA=2\n", "S", "B",
                            ""},
                    GetCase{"EmptyValue", "[Main]\nA=\n", "Main", "A", ""},
                    GetCase{"MissingSection", "[Main]\nA=1\n", "Time", "A", ""}),
    [](const testing::TestParamInfo<GetCase> &info) { return std::string(info.param.name); });

// A lookup does have one effect on the disk: a file that is missing is created empty. The held
// copy has to do the same, which ProfileHeld checks with LookupOnlyOnAMissingFile.
TEST(ProfileGet, MissingFileReadsEmptyAndIsCreated) {
  WorkDir dir;
  char result[32] = "stale";
  EXPECT_EQ(profile_get("Main", "A", result, dir.file("new.ctl").c_str()), 0u);
  EXPECT_STREQ(result, "");
  EXPECT_TRUE(dir.exists("new.ctl"));
  EXPECT_EQ(dir.read("new.ctl"), "");
}

// Returns the permission bits including set-user-ID, set-group-ID and sticky. A failed stat gives
// 0, the same as a file with mode 0000.
mode_t file_mode(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The limit of 64 bytes separates the two rewrites: "[Main]", B=2, A=1 and the blank line take 16
// bytes, while the line for C alone takes 203. The file must end as the first rewrite left it,
// with no partly written file beside it.
TEST(ProfileRewrite, FailedWriteLeavesOldFileAndNoTemporaryFile) {
  WorkDir dir;
  const std::string path = dir.file("run.INF");
  profile_set("Main", "A", "1", path.c_str());
  // Done in a child because the lowered limit and the ignored signal would otherwise stay in force
  // for the tests that follow.
  int status = in_child([&] {
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that the store has to handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    profile_set("Main", "B", "2", path.c_str());  // fits the limit
    const std::string big(200, 'x');
    profile_set("Main", "C", big.c_str(), path.c_str());  // does not
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(dir.read("run.INF"), "[Main]\nB=2\nA=1\n\n");
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"run.INF"});
}

// Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a rewrite
// that did not carry the mode over would show.
TEST(ProfileRewrite, KeepsPermissions) {
  WorkDir dir;
  const std::string path = dir.file("run.ctl");
  dir.write("run.ctl", "[Main]\nA=1\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  profile_set("Main", "B", "2", path.c_str());
  EXPECT_EQ(dir.read("run.ctl"), "[Main]\nB=2\nA=1\n\n");
  EXPECT_EQ(file_mode(path), 0640u);
}

// The parent folder is missing, so the file cannot be created either. A set returns 0, a lookup
// returns an empty value, and neither makes the folder.
TEST(ProfileRewrite, FileThatCanNeitherBeReadNorCreatedIsLeftAlone) {
  WorkDir dir;
  const std::string path = dir.file("no-such-dir/run.INF");
  char result[32] = "stale";
  EXPECT_EQ(profile_set("Main", "A", "1", path.c_str()), 0);
  EXPECT_EQ(profile_get("Main", "A", result, path.c_str()), 0u);
  EXPECT_STREQ(result, "");
  EXPECT_TRUE(directory_entries(dir.path()).empty());
}

// `mode` is set before the store runs and must be unchanged afterwards.
struct ReadOnlyCase {
  const char *name;
  mode_t mode;
  const char *readable_value;  // what profile_get finds in the file
};

class ProfileReadOnly : public testing::TestWithParam<ReadOnlyCase> {};

// The directory may be written, so only the file's own mode protects it. The
// store runs in a child; as root (who may write anything) the child becomes
// an unprivileged user first.
TEST_P(ProfileReadOnly, FileStaysUnchanged) {
  const ReadOnlyCase &c = GetParam();
  WorkDir dir;
  const std::string path = dir.file("run.ctl");
  const std::string content = "; kept\n[Main]\nA=1\n";
  dir.write("run.ctl", content);
  // Lets the unprivileged child create and rename files here. A rename needs no write permission
  // on the file it replaces, so the store itself has to respect the read-only mode.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
  int status = in_child([&] {
    // The group is changed first, because after setuid the process may no longer change it. Exit
    // code 77 tells the parent to skip the test.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 77;
    profile_set("Main", "A", "2", path.c_str());
    profile_set("Main", "B", "3", path.c_str());
    char result[32];
    profile_get("Main", "A", result, path.c_str());
    return std::string(result) == c.readable_value ? 0 : 1;
  });
  if (status == 77) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(status, 0) << "profile_get did not find " << c.readable_value;
  EXPECT_EQ(file_mode(path), c.mode);
  // Makes the file readable again for a parent that is not root, since the unreadable case leaves
  // it at mode 0000.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // The "; kept" line would be lost in any rewrite, so this catches even one that saved the old
  // values.
  EXPECT_EQ(dir.read("run.ctl"), content);
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"run.ctl"});
}

// At 0444 the old value can still be read although both sets are refused. At 0000 the lookup finds
// nothing and returns an empty value.
INSTANTIATE_TEST_SUITE_P(Modes, ProfileReadOnly,
                         testing::Values(ReadOnlyCase{"ReadOnly", 0444, "1"},
                                         ReadOnlyCase{"Unreadable", 0000, ""}),
                         [](const testing::TestParamInfo<ReadOnlyCase> &info) {
                           // The case name becomes part of the test's name, so it must be unique
                           // in the list and use only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A file held in memory ends as the same operations leave it on the disk,
// whatever its texts: the order reversed at every load and save, values that
// do not read back as written (a line feed, a carriage return at the end, a
// line longer than a read), and what a file read at the start holds.
struct Operation {
  const char *section, *key;
  std::string value;  // "?" : a lookup, compared between the two
};

// The operations run in order on two files that start alike, one rewritten on the disk at each set
// and one held in memory.
struct HeldCase {
  const char *name;
  const char *before;  // file content, or kMissing
  std::vector<Operation> operations;
};

class ProfileHeld : public testing::TestWithParam<HeldCase> {};

// The file on the disk serves as the model, so no expected text is written down. The held copy
// must match it in every lookup, at the writes in between and after the release.
TEST_P(ProfileHeld, SameAsEachOperationOnTheFile) {
  const HeldCase &c = GetParam();
  WorkDir dir;
  const std::string direct = dir.file("direct.ini"), held = dir.file("held.ini");
  for (const char *name : {"direct.ini", "held.ini"})
    if (c.before) dir.write(name, c.before);
  // With false the held copy starts from what the file already holds; with true it would start
  // empty.
  profile_hold(held.c_str(), false);
  for (size_t i = 0; i < c.operations.size(); ++i) {
    const Operation &o = c.operations[i];
    if (o.value == "?") {
      char on_disk[32], in_memory[32];
      EXPECT_EQ(profile_get(o.section, o.key, on_disk, direct.c_str()),
                profile_get(o.section, o.key, in_memory, held.c_str()));
      EXPECT_STREQ(on_disk, in_memory) << "lookup " << i;
      continue;
    }
    profile_set(o.section, o.key, o.value.c_str(), direct.c_str());
    profile_set(o.section, o.key, o.value.c_str(), held.c_str());
    // Writes after the third, sixth and ninth operation and so on, unless that one is a lookup,
    // which has already moved on. This shows that the copy stays usable, and in the right order,
    // after a write in mid-sequence.
    if (i % 3 == 2) {
      EXPECT_TRUE(profile_write(held.c_str()));
      EXPECT_EQ(dir.read("held.ini"), dir.read("direct.ini")) << "after operation " << i;
    }
  }
  EXPECT_TRUE(profile_release(held.c_str()));
  EXPECT_EQ(dir.read("held.ini"), dir.read("direct.ini"));
  // A lookup alone creates a missing file on the disk, so releasing a held copy that was only
  // looked up must leave a file too.
  EXPECT_EQ(dir.exists("held.ini"), dir.exists("direct.ini"));
}

const std::string kPiece(1100, 'p');

// "two\nlines" reads back as "two", because its second half becomes a stray line that the next
// load drops. A value ending in a carriage return loses it, as it then looks like part of the line
// end. With duplicate sections the match moves: the first lookup of A finds 3 in [s], but setting
// C saves [s] ahead of [S], so the next lookup goes to [S], where B=4 is no longer found. The held
// copy has to follow each of these changes without touching the disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileHeld,
    testing::Values(HeldCase{"RunRecords",
                             kMissing,
                             {{"Main", "Version", "2.27"},
                              {"Main", "RulesVersion", "1.2"},
                              {"Main", "DateWritten", "2007"},
                              {"Flags", "DataStructureError", "first"},
                              {"Flags", "DataStructureError", "second, longer than the first"},
                              {"Flags", "DataStructureError", "third"},
                              {"Main", "NumberOfRecords", "3"},
                              {"Time", "SecondsElapsed", "0"},
                              {"Args", "Arg000", "57026"},
                              {"Args", "nArgs", "1"},
                              {"Main", "ExitCode", "1"}}},
                    HeldCase{"TextsThatDoNotReadBack",
                             kMissing,
                             {{"Main", "A", "1"},
                              {"Args", "Arg001", "two\nlines"},
                              {"Main", "B", "2"},
                              {"Args", "Arg002", "ends with CR\r"},
                              {"Args", "Arg003", kPiece},
                              {"Args", "Arg004", "[x]=y"},
                              {"Main", "A", "?"},
                              {"Args", "Arg001", "?"},
                              {"Main", "C", "3"},
                              {"Args", "nArgs", "5"}}},
                    HeldCase{"LookupsBetweenSets",
                             "; office\n[Contact]\nName=Jo\n[Control]\nTransaction=Amend\n",
                             {{"Institution", "DORVID", "0053"},
                              {"Control", "Transaction", "?"},
                              {"Contact", "Email", "?"},
                              {"Contact", "Email", ""},
                              {"Contact", "Name", "?"},
                              {"Control", "Checksum", "65"},
                              {"Contact", "Email", "?"}}},
                    HeldCase{"DuplicateSectionsInTheFile",
                             "[S]\nA=1\nA=2\n[s]\nA=3\nB=4\n",
                             {{"S", "A", "?"},
                              {"S", "C", "5"},
                              {"S", "A", "?"},
                              {"S", "B", "?"},
                              {"S", "A", "6"},
                              {"S", "A", "?"},
                              {"T", "A", "7"},
                              {"S", "A", "?"}}},
                    HeldCase{"LookupOnlyOnAMissingFile", kMissing, {{"Main", "A", "?"}}}),
    [](const testing::TestParamInfo<HeldCase> &info) { return std::string(info.param.name); });

// The set must leave the old text in place until the release, which then replaces the whole file.
// [Old] disappears because the hold was asked for a fresh copy.
TEST(ProfileHeld, NothingReachesTheDiskBeforeTheWrite) {
  WorkDir dir;
  const std::string path = dir.file("run.INF");
  dir.write("run.INF", "[Old]\nA=1\n");
  profile_hold(path.c_str(), true);
  profile_set("Main", "B", "2", path.c_str());
  EXPECT_EQ(dir.read("run.INF"), "[Old]\nA=1\n");
  EXPECT_TRUE(profile_release(path.c_str()));
  EXPECT_EQ(dir.read("run.INF"), "[Main]\nB=2\n\n") << "a fresh copy starts empty";
}

// The first write puts 12 bytes on the disk before the limit of 16 applies. Adding B with its 64
// characters makes 79, so the release must return false and keep the earlier text.
TEST(ProfileHeld, FailedWriteIsReportedAndTheOldFileKept) {
  WorkDir dir;
  const std::string path = dir.file("run.INF");
  int status = in_child([&] {
    profile_hold(path.c_str(), false);
    profile_set("Main", "A", "1", path.c_str());
    if (!profile_write(path.c_str())) return 1;
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {16, 16};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    profile_set("Main", "B", std::string(64, 'b').c_str(), path.c_str());
    return profile_release(path.c_str()) ? 3 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.read("run.INF"), "[Main]\nA=1\n\n");
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"run.INF"});
}

// Only two files are held at once, and a path must fit: a file that cannot
// be held is written at each change and checked then, and a failure is
// told by the next profile_write, once.
TEST(ProfileHeld, AFileThatCannotBeHeldIsWrittenAtOnceAndChecked) {
  WorkDir dir;
  const std::string first = dir.file("a.INF"), second = dir.file("b.ctl"),
                    third = dir.file("c.ctl"), lost = dir.file("no-such-dir/d.ctl"),
                    too_long = dir.file(std::string(4096, 'x'));
  // Each exit code names the step that failed, and 0 means that all passed. The child also keeps
  // its two held files from taking up the places that later tests need.
  const int status = in_child([&] {
    // Takes both places, so the hold on the third file has to be refused.
    if (!profile_hold(first.c_str(), true) || !profile_hold(second.c_str(), true)) return 1;
    if (profile_hold(third.c_str(), true) || profile_hold(too_long.c_str(), true)) return 2;
    // The set on a file that is not held reports its own result, and the text is on the disk
    // before any profile_write.
    if (profile_set("Main", "A", "1", third.c_str()) != 1) return 3;
    if (dir.read("c.ctl") != "[Main]\nA=1\n\n") return 4;
    if (!profile_write(third.c_str())) return 5;
    // The set fails at once because the folder is missing. The first profile_write then returns
    // false for it, and the second returns true because the failure has been told.
    if (profile_set("Main", "A", "1", lost.c_str()) != 0) return 6;
    if (profile_write(lost.c_str())) return 7;
    return profile_write(lost.c_str()) ? 0 : 8;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
