// The platform unit on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

// Links followed before a chain counts as a loop (the kernel's own limit).
enum { MAX_LINKS_FOLLOWED = 40 };

// The mode a new file gets from fopen: 0666 less the process's umask.
mode_t new_file_mode(void) {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the temporary file the old file's permissions and, where the process
// may, its owner and group. Only a privileged process may give a file away;
// a member of the old file's group may still give it that group, so that the
// others who share the file keep their access to it.
bool take_over_attributes(int fd, const char *path) {
  struct stat old;
  if (stat(path, &old) != 0) return fchmod(fd, new_file_mode()) == 0;
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, (uid_t)-1, old.st_gid) != 0) {
      // Neither: the file is ours, in our own group.
    }
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

bool copy_path(char *to, const char *from) {
  size_t n = strlen(from);
  if (n >= PLATFORM_PATH_SIZE) return false;
  memcpy(to, from, n + 1);
  return true;
}

// The length of the folder part of a path, its last '/' included (0: none).
size_t folder_length(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? (size_t)(slash - path) + 1 : 0;
}

// The folder of a path ("." for a bare name), its last '/' included.
void folder_of(char (&folder)[PLATFORM_PATH_SIZE], const char *path) {
  const size_t n = folder_length(path);
  if (n == 0) {
    memcpy(folder, ".", 2);
    return;
  }
  memcpy(folder, path, n);
  folder[n] = '\0';
}

// Follows the symbolic links of `path` to the file they finally name, which
// need not exist yet; a relative link is read from the folder of the link.
// False for a loop, an unreadable link or a name too long for the buffer.
bool follow_links(char *target, const char *path) {
  if (!copy_path(target, path)) return false;
  for (int followed = 0; followed < MAX_LINKS_FOLLOWED; ++followed) {
    char link[PLATFORM_PATH_SIZE];
    ssize_t n = readlink(target, link, sizeof link);
    if (n < 0) return errno == EINVAL || errno == ENOENT;  // no link: the file itself
    if ((size_t)n >= sizeof link) return false;
    link[n] = '\0';
    size_t keep = link[0] == '/' ? 0 : folder_length(target);
    if (keep + (size_t)n >= PLATFORM_PATH_SIZE) return false;
    memcpy(target + keep, link, (size_t)n + 1);
  }
  return false;
}

// A file system that cannot flush a file to the disk says so with EINVAL;
// its files are as durable as it makes them.
bool sync_to_disk(int fd) {
  return fsync(fd) == 0 || errno == EINVAL;
}

// Makes a rename in the folder of `path` durable. The file is in its place
// already, so a folder that cannot be flushed changes nothing of the result.
void sync_folder(const char *path) {
  char folder[PLATFORM_PATH_SIZE];
  folder_of(folder, path);
  int fd = open(folder, O_RDONLY);
  if (fd < 0) return;
  if (!sync_to_disk(fd)) {
    // See above: the replacement stands.
  }
  close(fd);
}

// In a folder with the sticky bit (a shared /tmp, a drop folder) only the
// owner of a file or of the folder may rename over it; anyone else who may
// write the file has it rewritten in place.
bool may_replace(const char *path, const struct stat &target) {
  char folder[PLATFORM_PATH_SIZE];
  folder_of(folder, path);
  struct stat in;
  if (stat(folder, &in) != 0 || !(in.st_mode & S_ISVTX)) return true;
  const uid_t user = geteuid();
  return user == 0 || target.st_uid == user || in.st_uid == user;
}

}  // namespace

bool replacement_begin(FileReplacement *replacement, const char *path) {
  replacement->file = nullptr;
  if (!follow_links(replacement->target, path)) return false;
  // A device or a pipe is written, never replaced by a plain file.
  struct stat target;
  const bool exists = stat(replacement->target, &target) == 0;
  if (exists && !S_ISREG(target.st_mode)) return false;
  if (exists && !may_replace(replacement->target, target)) return false;
  int n = snprintf(replacement->temporary, sizeof replacement->temporary, "%s.XXXXXX",
                   replacement->target);
  if (n < 0 || (size_t)n >= sizeof replacement->temporary) return false;
  int fd = mkstemp(replacement->temporary);
  if (fd < 0) return false;
  FILE *file = take_over_attributes(fd, replacement->target) ? fdopen(fd, "w") : nullptr;
  if (!file) {
    close(fd);
    unlink(replacement->temporary);
    return false;
  }
  replacement->file = file;
  return true;
}

// The new text reaches the disk before it takes the old file's place, so
// that after a power cut the file is the old one or the new one, whole.
bool replacement_commit(FileReplacement *replacement) {
  bool ok = fflush(replacement->file) == 0 && !ferror(replacement->file) &&
            sync_to_disk(fileno(replacement->file));
  if (fclose(replacement->file) != 0) ok = false;
  replacement->file = nullptr;
  if (ok && rename(replacement->temporary, replacement->target) == 0) {
    sync_folder(replacement->target);
    return true;
  }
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
