// The platform unit on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

// The mode a new file gets from fopen: 0666 less the process's umask.
mode_t new_file_mode(void) {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the temporary file the old file's permissions (and, where the
// process may, its owner), or those of a newly created file.
bool take_over_attributes(int fd, const char *path) {
  struct stat old;
  if (stat(path, &old) != 0) return fchmod(fd, new_file_mode()) == 0;
  bool same_owner = old.st_uid == geteuid() && old.st_gid == getegid();
  if (!same_owner && fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Only a privileged process may hand the new file to the old file's
    // owner; any other process stays the owner of what it wrote.
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

bool copy_path(char *to, const char *from) {
  size_t n = strlen(from);
  if (n >= PLATFORM_PATH_SIZE) return false;
  memcpy(to, from, n + 1);
  return true;
}

}  // namespace

bool replacement_begin(FileReplacement *replacement, const char *path) {
  replacement->file = nullptr;
  if (!copy_path(replacement->target, path)) return false;
  int n = snprintf(replacement->temporary, sizeof replacement->temporary, "%s.XXXXXX", path);
  if (n < 0 || (size_t)n >= sizeof replacement->temporary) return false;
  int fd = mkstemp(replacement->temporary);
  if (fd < 0) return false;
  FILE *file = take_over_attributes(fd, path) ? fdopen(fd, "w") : nullptr;
  if (!file) {
    close(fd);
    unlink(replacement->temporary);
    return false;
  }
  replacement->file = file;
  return true;
}

bool replacement_commit(FileReplacement *replacement) {
  bool ok = fflush(replacement->file) == 0 && !ferror(replacement->file);
  if (fclose(replacement->file) != 0) ok = false;
  replacement->file = nullptr;
  if (ok && rename(replacement->temporary, replacement->target) == 0) return true;
  unlink(replacement->temporary);
  return false;
}

void replacement_abandon(FileReplacement *replacement) {
  if (replacement->file) fclose(replacement->file);
  replacement->file = nullptr;
  unlink(replacement->temporary);
}

void file_remove(const char *path) {
  remove(path);
}

bool file_is_read_only(const char *path) {
  return access(path, F_OK) == 0 && access(path, W_OK) != 0;
}

bool same_file(FILE *open_file, const char *name) {
  struct stat open_stat, named;
  if (fstat(fileno(open_file), &open_stat) != 0 || stat(name, &named) != 0) return false;
  return open_stat.st_dev == named.st_dev && open_stat.st_ino == named.st_ino;
}
