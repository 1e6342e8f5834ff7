// The platform unit on POSIX systems.
//
// A record's or an output file's name is followed one part at a time: each
// folder on the way is opened by its name in the folder before it without
// following a link, each link met is judged where it lies (see platform.h)
// and read there, and the file is then opened, created beside, renamed over
// and removed by its name in the folder that was checked, through that
// folder's descriptor. So the name that was checked is the name that is
// written: no path is looked up twice, and a link put in a checked name's
// place in between is met by O_NOFOLLOW or replaced by the rename, never
// followed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace {

// Links followed before a chain counts as a loop (the kernel's own limit),
// and the room for one part of a path.
enum { MAX_LINKS_FOLLOWED = 40, NAME_SIZE = 256, TEMPORARY_TRIES = 100, OUTPUT_LOOKS = 3 };

bool fail(int error) {
  errno = error;
  return false;
}

bool copy_text(char *to, size_t size, const char *from) {
  const size_t n = strlen(from);
  if (n >= size) return false;
  memcpy(to, from, n + 1);
  return true;
}

// A folder by its name in another, never through a link. A folder that may
// be searched but not read is opened as a place only (O_PATH), which serves
// everything here but flushing the folder.
int open_folder(int at, const char *name) {
  int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES)
    fd = openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
#endif
  return fd;
}

// A folder that a user other than its owner may write, through its group
// or through others, sticky or not (a shared /tmp, a drop folder, a team
// folder): another user may put a file or a link under a name that a run
// will write there. The kernel protects only world-writable sticky folders,
// and only some of their entries.
bool shared(const struct stat &folder) {
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// In a sticky folder only an entry's owner (or the folder's) may remove or
// rename over it.
bool sticky(const struct stat &folder) {
  return (folder.st_mode & S_ISVTX) != 0;
}

// A sticky folder that everyone may write: /tmp, a drop folder for all.
bool open_to_all(const struct stat &folder) {
  return sticky(folder) && (folder.st_mode & S_IWOTH);
}

// In a shared folder a link is followed only when it belongs to the
// follower or to the folder's owner; elsewhere a link is followed.
bool may_follow(int folder, const struct stat &link) {
  struct stat in;
  if (fstat(folder, &in) != 0) return false;
  if (!shared(in)) return true;
  return link.st_uid == geteuid() || link.st_uid == in.st_uid;
}

// An entry of a shared folder that a run may write, empty, keep or read
// back: a file of this user's or of the folder's owner, with no second name
// (a hard link to someone else's file), or a pipe or device of this user's
// own. Anything else there is another user's to change under the run.
// Elsewhere the entry's permissions tell.
bool trusted_entry(const struct stat &folder, const struct stat &entry) {
  if (!shared(folder) || S_ISDIR(entry.st_mode)) return true;
  if (S_ISREG(entry.st_mode))
    return entry.st_nlink <= 1 && (entry.st_uid == geteuid() || entry.st_uid == folder.st_uid);
  return entry.st_uid == geteuid();
}

bool trusted_in(int folder, const struct stat &entry) {
  struct stat in;
  return fstat(folder, &in) == 0 && trusted_entry(in, entry);
}

// Where a name leads: the folder that holds the last entry, the entry's
// name there and, when it exists, what it is (never a link, but where only
// the system can follow one: below).
struct Place {
  int folder;
  char name[NAME_SIZE];
  bool exists;
  bool by_system;  // the entry is a link that only the system can follow
  struct stat entry;
};

bool same_entry(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The flag that keeps an open from following the entry's name: every entry
// of a place but a link that the system follows itself.
int not_through_links(const Place &place) {
  return place.by_system ? 0 : O_NOFOLLOW;
}

// A process's open files are links in /proc (/dev/stdout leads to
// /proc/self/fd/1), and the text of one that leads to a pipe or a socket
// ("pipe:[1234]") names nothing: only the system can follow it, to the open
// file itself. Such a link, met as the last entry of a name, is the place,
// and `target` what it leads to. No user but the process's own can make a
// link in /proc.
bool system_link(int folder, const char *part, const char *text, struct stat *target) {
#ifdef __linux__
  enum { PROC_FILE_SYSTEM = 0x9fa0 };
  struct statfs system;
  return text[0] != '/' && fstatfs(folder, &system) == 0 && system.f_type == PROC_FILE_SYSTEM &&
         fstatat(folder, part, target, 0) == 0 && !S_ISREG(target->st_mode) &&
         !S_ISDIR(target->st_mode);
#else
  (void)folder, (void)part, (void)text, (void)target;
  return false;
#endif
}

// Follows `path` from the current folder (or the root) to its place. False,
// with errno set and nothing open, when it cannot be followed: a link that may
// not be followed (EACCES), a loop (ELOOP), a part or a link's text too long
// (ENAMETOOLONG), a folder on the way that is missing or is no folder, or a
// name that can only be a folder (EISDIR).
bool find_place(Place *place, const char *path) {
  char rest[PLATFORM_PATH_SIZE];  // what is still to be followed
  if (!copy_text(rest, sizeof rest, path)) return fail(ENAMETOOLONG);
  if (rest[0] == '\0') return fail(ENOENT);
  int folder = open_folder(AT_FDCWD, rest[0] == '/' ? "/" : ".");
  if (folder < 0) return false;
  size_t at = 0;
  int links = 0;
  for (;;) {
    while (rest[at] == '/') ++at;
    size_t end = at;
    while (rest[end] != '\0' && rest[end] != '/') ++end;
    size_t next = end;
    while (rest[next] == '/') ++next;
    const bool last = rest[next] == '\0';
    const size_t length = end - at;
    int error = 0;
    if (length == 0 || (last && rest[end] == '/')) error = EISDIR;  // "/", "name/"
    if (length >= NAME_SIZE) error = ENAMETOOLONG;
    char part[NAME_SIZE] = "";
    if (error == 0) {
      memcpy(part, rest + at, length);
      part[length] = '\0';
      if (last && (strcmp(part, ".") == 0 || strcmp(part, "..") == 0)) error = EISDIR;
    }
    struct stat entry;
    if (error == 0 && fstatat(folder, part, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last) {
        place->folder = folder;
        memcpy(place->name, part, length + 1);
        place->exists = place->by_system = false;
        return true;
      }
      error = errno;
    }
    if (error == 0 && S_ISLNK(entry.st_mode)) {
      char target[PLATFORM_PATH_SIZE];
      ssize_t n = -1;
      if (++links > MAX_LINKS_FOLLOWED)
        error = ELOOP;
      else if (!may_follow(folder, entry))
        error = EACCES;
      else if ((n = readlinkat(folder, part, target, sizeof target)) < 0)
        error = errno;
      else if (n == 0)
        error = ENOENT;
      else if ((size_t)n >= sizeof target)
        error = ENAMETOOLONG;
      if (error == 0) target[n] = '\0';
      if (error == 0 && last && system_link(folder, part, target, &entry)) {
        place->folder = folder;
        memcpy(place->name, part, length + 1);
        place->exists = place->by_system = true;
        place->entry = entry;
        return true;
      }
      if (error == 0) {
        // The link's text takes its place in what is still to be followed,
        // read from the folder that holds the link (or from the root).
        const size_t tail = strlen(rest + next);
        if ((size_t)n + 1 + tail >= sizeof rest) error = ENAMETOOLONG;
        if (error == 0) {
          char joined[PLATFORM_PATH_SIZE];
          memcpy(joined, target, (size_t)n);
          joined[n] = '/';
          memcpy(joined + n + 1, rest + next, tail + 1);
          if (tail == 0) joined[n] = '\0';
          memcpy(rest, joined, strlen(joined) + 1);
          at = 0;
          if (target[0] == '/') {
            const int root = open_folder(AT_FDCWD, "/");
            if (root < 0) error = errno;
            close(folder);
            folder = root;
          }
          if (error == 0) continue;
        }
      }
    }
    if (error == 0 && last) {
      place->folder = folder;
      memcpy(place->name, part, length + 1);
      place->exists = true;
      place->by_system = false;
      place->entry = entry;
      return true;
    }
    if (error == 0) {
      // A folder on the way. Should a link have taken its place since it was
      // looked at, O_NOFOLLOW refuses it.
      const int inner = open_folder(folder, part);
      if (inner < 0) error = errno;
      close(folder);
      folder = inner;
      at = next;
      if (error == 0) continue;
    }
    if (folder >= 0) close(folder);
    return fail(error);
  }
}

// A record is a plain file; a device or a pipe that a record's name leads
// to (a user's link to /dev/null) is written, never replaced by a plain file.
bool written_in_place(const struct stat &entry) {
  return S_ISCHR(entry.st_mode) || S_ISFIFO(entry.st_mode);
}

// The entry opened for writing, without emptying it and without waiting for
// a pipe's reader; false unless it is still the entry that was looked at.
int open_for_writing(const Place &place) {
  int fd = openat(place.folder, place.name,
                  O_WRONLY | not_through_links(place) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !same_entry(opened, place.entry) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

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
void give_owner(int fd, uid_t owner, gid_t group) {
  if (owner == geteuid() && group == getegid()) return;
  if (fchown(fd, owner, group) != 0 && fchown(fd, (uid_t)-1, group) != 0) {
    // Neither: the file is ours, in our own group.
  }
}

// `old`: the file replaced (null: none, or one that is not taken over);
// `earlier`: the record that the run removed at its start and now makes anew.
bool take_over_attributes(int fd, const struct stat *old, const RecordAttributes &earlier) {
  if (old) {
    give_owner(fd, old->st_uid, old->st_gid);
    return fchmod(fd, old->st_mode & 07777) == 0;
  }
  if (!earlier.known) return fchmod(fd, new_file_mode()) == 0;
  // The run reads and rewrites the record again: its owner keeps both.
  give_owner(fd, (uid_t)earlier.owner, (gid_t)earlier.group);
  return fchmod(fd, ((mode_t)earlier.mode & 0777) | S_IRUSR | S_IWUSR) == 0;
}

// A new file beside the target, "<name>.XXXXXX" with six letters that no
// other file has; its name in `temporary`. -1, with errno, when none can be
// made (EEXIST only after every try).
int create_temporary(const Place &place, char (&temporary)[PLATFORM_PATH_SIZE]) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long state =
      (unsigned long long)now.tv_nsec ^ ((unsigned long long)now.tv_sec << 20) ^
      ((unsigned long long)getpid() << 40) ^ (unsigned long long)(uintptr_t)&now;
  for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
    int n = snprintf(temporary, sizeof temporary, "%s.", place.name);
    if (n < 0 || (size_t)n + 7 > sizeof temporary) {
      errno = ENAMETOOLONG;
      return -1;
    }
    for (int i = 0; i < 6; ++i) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      temporary[n + i] = letters[state % (sizeof letters - 1)];
    }
    temporary[n + 6] = '\0';
    int fd =
        openat(place.folder, temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A pipe, a device or a folder on a file system that cannot flush one says
// so with EINVAL, and has nothing to put on the disk; a plain file that
// cannot be flushed is a failure.
bool sync_to_disk(int fd) {
  if (fsync(fd) == 0) return true;
  struct stat st;
  return errno == EINVAL && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
}

// Copies the whole temporary file over the target from its start, and cuts
// the target to that length.
bool copy_over(int from, int to) {
  char block[8192];
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(from, block, sizeof block, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = pwrite(to, block + done, (size_t)(n - done), offset + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    offset += n;
  }
  return ftruncate(to, offset) == 0;
}

// The text written in place is the whole file: what lay beyond it goes.
bool cut_to_length(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  const off_t length = lseek(fd, 0, SEEK_CUR);
  return length >= 0 && ftruncate(fd, length) == 0;
}

// An entry of a shared folder that is not trusted there (another user's)
// is never written, emptied or read: where the folder lets this user remove
// it (no sticky bit) it goes, and a file of the user's own takes its name;
// in a sticky folder it stays and the name is refused (EACCES). True when
// the entry may be used as it is; false, with `removed` telling which, when
// it went or is refused.
bool judge_entry(const Place &place, bool *removed) {
  *removed = false;
  struct stat in;
  if (fstat(place.folder, &in) != 0) return false;
  if (!place.exists || trusted_entry(in, place.entry)) return true;
  if (!sticky(in) && unlinkat(place.folder, place.name, 0) == 0) {
    *removed = true;
    return false;
  }
  errno = EACCES;
  return false;
}

// The output at `place` opened for writing and emptied, or created. A file
// that exists is emptied only once the open file is known to be the entry
// that was judged; a new one is made only where still nothing is (EEXIST
// when something took the name in between, or when the untrusted entry
// that was there was removed: the name is looked at again). -1, with errno,
// when not.
int open_output(const Place &place) {
  if (!place.exists)
    return openat(place.folder, place.name,
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  int error = 0, fd = -1;
  struct stat opened;
  bool removed = false;
  if (S_ISDIR(place.entry.st_mode))
    error = EISDIR;
  else if (!judge_entry(place, &removed))
    error = removed ? EEXIST : errno;
  else if ((fd = openat(place.folder, place.name,
                        O_WRONLY | not_through_links(place) | O_NOCTTY | O_CLOEXEC)) < 0)
    error = errno;
  else if (fstat(fd, &opened) != 0 || !same_entry(opened, place.entry))
    error = EAGAIN;
  else if (S_ISREG(opened.st_mode) && ftruncate(fd, 0) != 0)
    error = errno;
  if (error == 0) return fd;
  if (fd >= 0) close(fd);
  errno = error;
  return -1;
}

void close_descriptors(FileReplacement *replacement) {
  if (replacement->target_file >= 0) close((int)replacement->target_file);
  if (replacement->folder >= 0) close((int)replacement->folder);
  replacement->target_file = replacement->folder = -1;
}

}  // namespace

namespace {

bool begin(FileReplacement *replacement, const char *path, const RecordAttributes &earlier) {
  replacement->file = nullptr;
  replacement->in_place = replacement->target_exists = false;
  replacement->folder = replacement->target_file = -1;
  replacement->temporary[0] = '\0';
  Place place;
  if (!find_place(&place, path)) return false;
  replacement->folder = place.folder;
  replacement->target_exists = place.exists;
  memcpy(replacement->target, place.name, strlen(place.name) + 1);
  int error = 0;
  // Another user's entry in a shared folder is neither written nor taken
  // over: the new file, the user's own, replaces it where the folder lets
  // the user do so (no sticky bit), and nothing is written where not.
  struct stat in;
  bool replaced_as_new = false;
  if (fstat(place.folder, &in) != 0)
    error = errno;
  else if (place.exists && !S_ISDIR(place.entry.st_mode) && !trusted_entry(in, place.entry)) {
    if (sticky(in))
      error = EACCES;
    else
      replaced_as_new = true;
  }
  if (error == 0 && place.exists && !replaced_as_new) {
    // Whether this user may write the record is what opening it says (for
    // root every mode allows it); a folder in its place cannot be opened so.
    if (!S_ISREG(place.entry.st_mode) && !written_in_place(place.entry))
      error = S_ISDIR(place.entry.st_mode) ? EISDIR : EINVAL;
    else if ((replacement->target_file = open_for_writing(place)) < 0)
      error = errno;
  }
  int fd = -1;
  if (error == 0 && replacement->target_file >= 0 && written_in_place(place.entry)) {
    replacement->in_place = true;
  } else if (error == 0 && (fd = create_temporary(place, replacement->temporary)) < 0) {
    // A shared folder that this user may not write, but a record in it that
    // the user may: the record is rewritten in place. Any other failure (no
    // descriptors, no space, a quota) is a failure.
    error = errno;
    replacement->temporary[0] = '\0';
    if (replacement->target_file >= 0 && (error == EACCES || error == EPERM))
      replacement->in_place = true, error = 0;
  }
  if (error == 0 && replacement->in_place) {
    replacement->file = fdopen((int)replacement->target_file, "w");
    if (replacement->file) replacement->target_file = -1;
    error = replacement->file ? 0 : errno;
  } else if (error == 0) {
    const struct stat *old = place.exists && !replaced_as_new ? &place.entry : nullptr;
    replacement->file = take_over_attributes(fd, old, earlier) ? fdopen(fd, "w") : nullptr;
    if (!replacement->file) {
      error = errno;
      close(fd);
      unlinkat(place.folder, replacement->temporary, 0);
      replacement->temporary[0] = '\0';
    }
  }
  if (error == 0) return true;
  close_descriptors(replacement);
  return fail(error);
}

}  // namespace

bool replacement_begin(FileReplacement *replacement, const char *path) {
  return begin(replacement, path, RecordAttributes{});
}

bool replacement_begin_as(FileReplacement *replacement, const char *path,
                          const RecordAttributes &earlier) {
  return begin(replacement, path, earlier);
}

// The new text reaches the disk before it takes the old file's place, so
// that after a power cut the file is the old one or the new one, whole.
bool replacement_commit(FileReplacement *replacement) {
  FILE *file = replacement->file;
  replacement->file = nullptr;
  bool ok = fflush(file) == 0 && !ferror(file);
  if (replacement->in_place) {
    ok = ok && cut_to_length(fileno(file)) && sync_to_disk(fileno(file));
    if (fclose(file) != 0) ok = false;
    close_descriptors(replacement);
    return ok;
  }
  const int folder = (int)replacement->folder;
  ok = ok && sync_to_disk(fileno(file));
  bool replaced = false;
  if (ok) {
    replaced = renameat(folder, replacement->temporary, folder, replacement->target) == 0;
    // In a sticky folder only the owner of a record (or of the folder) may
    // rename over it; anyone else who may write it has it rewritten in place.
    struct stat target;
    if (!replaced && (errno == EPERM || errno == EACCES) && replacement->target_file >= 0 &&
        fstat((int)replacement->target_file, &target) == 0 && trusted_in(folder, target))
      ok = copy_over(fileno(file), (int)replacement->target_file) &&
           sync_to_disk((int)replacement->target_file);
    else if (!replaced)
      ok = false;
  }
  if (fclose(file) != 0 && !replaced) ok = false;
  if (replaced) {
    // The file is in its place already, so a folder that cannot be flushed
    // changes nothing of the result.
    if (!sync_to_disk(folder)) {
      // See above: the replacement stands.
    }
  } else {
    unlinkat(folder, replacement->temporary, 0);
  }
  close_descriptors(replacement);
  return ok;
}

void replacement_abandon(FileReplacement *replacement) {
  if (replacement->file) fclose(replacement->file);
  replacement->file = nullptr;
  if (replacement->temporary[0] != '\0' && replacement->folder >= 0)
    unlinkat((int)replacement->folder, replacement->temporary, 0);
  close_descriptors(replacement);
}

// The read stream of fd, a file opened in `folder`; the folder is closed.
// With an error, or when fdopen fails, null with errno set and fd closed.
static FILE *read_stream(int fd, int folder, int error) {
  FILE *file = nullptr;
  if (fd >= 0 && error == 0 && !(file = fdopen(fd, "rb"))) error = errno;
  if (fd >= 0 && !file) close(fd);
  close(folder);
  if (!file) errno = error;
  return file;
}

FILE *record_open(const char *path) {
  Place place;
  if (!find_place(&place, path)) return nullptr;
  int error = 0, fd = -1;
  const int flags = O_RDONLY | not_through_links(place) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  struct stat in;
  if (!place.exists)
    error = ENOENT;
  else if (fstat(place.folder, &in) != 0)
    error = errno;
  else if (!trusted_entry(in, place.entry))
    // Another user's entry is never read back: where it is to be replaced
    // by the user's own file it reads as none.
    error = sticky(in) ? EACCES : ENOENT;
  else if (!S_ISREG(place.entry.st_mode))
    error = S_ISDIR(place.entry.st_mode) ? EISDIR : EINVAL;
  else if ((fd = openat(place.folder, place.name, flags)) < 0)
    error = errno;
  struct stat opened;
  if (fd >= 0 && (fstat(fd, &opened) != 0 || !same_entry(opened, place.entry))) error = EAGAIN;
  return read_stream(fd, place.folder, error);
}

bool record_remove_keeping(const char *path, RecordAttributes *kept) {
  if (kept) *kept = RecordAttributes{};
  Place place;
  if (!find_place(&place, path)) return errno == ENOENT;
  bool ok = true;
  struct stat in;
  // A device that the user's own link leads to (/dev/null) is written as it
  // is, and never removed.
  if (place.exists && !place.by_system &&
      (S_ISREG(place.entry.st_mode) || S_ISFIFO(place.entry.st_mode)) &&
      fstat(place.folder, &in) == 0) {
    const bool trusted = trusted_entry(in, place.entry) && S_ISREG(place.entry.st_mode);
    if (unlinkat(place.folder, place.name, 0) == 0) {
      if (kept && trusted)
        *kept = RecordAttributes{true, (unsigned)(place.entry.st_mode & 0777),
                                 (unsigned)place.entry.st_uid, (unsigned)place.entry.st_gid};
    } else if ((errno == EPERM || errno == EACCES) && shared(in) && sticky(in) &&
               place.entry.st_uid != geteuid()) {
      // Another user's record in a sticky folder stays, and would be taken
      // for this run's.
      ok = fail(EACCES);
    } else {
      // A folder that may not be written: the next write tells.
    }
  }
  close(place.folder);
  return ok;
}

bool record_remove(const char *path) {
  return record_remove_keeping(path, nullptr);
}

bool record_keep(const char *name, const char *kept) {
  if (strchr(name, '/') || strchr(kept, '/')) return fail(EINVAL);
  const int folder = open_folder(AT_FDCWD, ".");
  if (folder < 0) return false;
  struct stat entry, in;
  int error = 0;
  if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
    error = errno;
  else if (!S_ISREG(entry.st_mode) || fstat(folder, &in) != 0)
    error = EACCES;
  else if (!trusted_entry(in, entry))
    error = EACCES;
  else if (renameat(folder, name, folder, kept) != 0)
    error = errno;
  close(folder);
  return error == 0 || fail(error);
}

FILE *output_open(const char *path) {
  for (int look = 0; look < OUTPUT_LOOKS; ++look) {
    Place place;
    if (!find_place(&place, path)) return nullptr;
    const int fd = open_output(place);
    const int error = errno;
    close(place.folder);
    FILE *file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file) return file;
    if (fd >= 0) {
      const int stream_error = errno;
      close(fd);
      errno = stream_error;
      return nullptr;
    }
    // A name that was free when it was looked at and is taken now is
    // looked at again: what took it is judged as any entry is.
    errno = error;
    if (error != EEXIST) return nullptr;
  }
  return nullptr;
}

FILE *input_open(const char *path) {
  Place place;
  if (!find_place(&place, path)) return nullptr;
  int error = 0, fd = -1;
  struct stat in, opened;
  if (!place.exists)
    error = ENOENT;
  else if (!S_ISREG(place.entry.st_mode))
    error = S_ISDIR(place.entry.st_mode) ? EISDIR : EINVAL;
  else if (fstat(place.folder, &in) != 0)
    error = errno;
  else if (open_to_all(in) && place.entry.st_uid != geteuid() && place.entry.st_uid != in.st_uid)
    // Anyone may leave a file in such a folder: one of neither this user
    // nor the folder's owner is no reference of theirs.
    error = EACCES;
  else if ((fd = openat(place.folder, place.name,
                        O_RDONLY | not_through_links(place) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) <
           0)
    error = errno;
  else if (fstat(fd, &opened) != 0 || !same_entry(opened, place.entry) ||
           fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = EAGAIN;
  return read_stream(fd, place.folder, error);
}

namespace {

enum { LOCK_POLL_MS = 50 };

// The lock file at `place` opened for the lock, made when missing. It holds
// nothing, and every user who runs the program in the folder must be able
// to open it: it is readable by all. Any plain file there will do, whoever
// made it, as it is only opened for reading; anything else is refused.
int open_lock_file(const Place &place, bool *no_room) {
  *no_room = false;
  if (!place.exists) {
    const int fd = openat(place.folder, place.name,
                          O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd >= 0 && fchmod(fd, 0644) != 0) {
      // The umask's mode: teammates with another umask may not share it.
    }
    // A folder that refuses a new file, or has no room for one: the run's
    // own writes there tell what they can.
    if (fd < 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT))
      *no_room = true;
    return fd;
  }
  if (!S_ISREG(place.entry.st_mode)) {
    errno = S_ISDIR(place.entry.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int fd = openat(place.folder, place.name,
                        O_RDONLY | not_through_links(place) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened;
  if (fd >= 0 && (fstat(fd, &opened) != 0 || !same_entry(opened, place.entry))) {
    close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

}  // namespace

RunLockResult run_lock_take(const char *path, unsigned wait_seconds, void (*waiting)(void)) {
  int fd = -1;
  for (int look = 0; look < OUTPUT_LOOKS && fd < 0; ++look) {
    Place place;
    if (!find_place(&place, path)) return RUN_LOCK_FAILED;
    bool no_room = false;
    fd = open_lock_file(place, &no_room);
    const int error = errno;
    close(place.folder);
    if (fd < 0 && no_room) return RUN_LOCK_NO_ROOM;
    if (fd < 0 && error != EEXIST) return RUN_LOCK_FAILED;
  }
  if (fd < 0) return RUN_LOCK_FAILED;
  // The lock is the open file's: it goes with the process, however that
  // ends, and the descriptor stays open until then.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return RUN_LOCK_TAKEN;
  if (errno != EWOULDBLOCK) {
    close(fd);
    return RUN_LOCK_FAILED;
  }
  if (waiting) waiting();
  const unsigned long long polls = (unsigned long long)wait_seconds * 1000 / LOCK_POLL_MS;
  for (unsigned long long poll = 0; poll < polls; ++poll) {
    const struct timespec pause = {0, LOCK_POLL_MS * 1000000L};
    nanosleep(&pause, nullptr);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return RUN_LOCK_TAKEN;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      return RUN_LOCK_FAILED;
    }
  }
  close(fd);
  return RUN_LOCK_TIMED_OUT;
}

FileIdentity file_identity(FILE *open_file) {
  FileIdentity identity{};
  struct stat st;
  if (open_file && fstat(fileno(open_file), &st) == 0)
    identity = FileIdentity{true, (unsigned long long)st.st_dev, (unsigned long long)st.st_ino};
  return identity;
}

bool names_file(const FileIdentity &identity, const char *name) {
  struct stat named;
  return identity.known && stat(name, &named) == 0 &&
         identity.volume == (unsigned long long)named.st_dev &&
         identity.index == (unsigned long long)named.st_ino;
}

bool same_file(FILE *open_file, const char *name) {
  return names_file(file_identity(open_file), name);
}

bool file_to_disk(FILE *file) {
  return fflush(file) == 0 && !ferror(file) && sync_to_disk(fileno(file));
}
