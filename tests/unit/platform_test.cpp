// The platform unit: replacing a file by a finished temporary one, telling
// two names of one file apart from two files, and read-only files.
#include "platform/platform.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace {

std::vector<std::string> names_in(const WorkDir &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.path().c_str());
  for (dirent *e = d ? readdir(d) : nullptr; e; e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  if (d) closedir(d);
  return names;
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
  FileReplacement replacement;
  ASSERT_TRUE(replacement_begin(&replacement, dir.file("57026.INF").c_str()));
  fputs("half", replacement.file);
  replacement_abandon(&replacement);
  EXPECT_EQ(dir.read("57026.INF"), "old\n");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.INF"});
  EXPECT_FALSE(replacement_begin(&replacement, dir.file("no-folder/57026.INF").c_str()));
  EXPECT_FALSE(replacement_begin(&replacement, std::string(PLATFORM_PATH_SIZE, 'a').c_str()));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"57026.INF"});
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
  fclose(data);
}

TEST(ReadOnlyFile, ToldApartAndRemovable) {
  WorkDir dir;
  dir.write("57026.INF", "old\n");
  EXPECT_FALSE(file_is_read_only(dir.file("57026.INF").c_str()));
  EXPECT_FALSE(file_is_read_only(dir.file("missing").c_str()));
  ASSERT_EQ(chmod(dir.file("57026.INF").c_str(), 0444), 0);
  // Root may write any file: there the mode makes no file read-only.
  if (geteuid() != 0) {
    EXPECT_TRUE(file_is_read_only(dir.file("57026.INF").c_str()));
  }
  file_remove(dir.file("57026.INF").c_str());
  EXPECT_FALSE(dir.exists("57026.INF"));
  file_remove(dir.file("missing").c_str());
  EXPECT_TRUE(names_in(dir).empty());
}

}  // namespace
