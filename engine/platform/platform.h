// Everything the engine does differently on each operating system, behind
// one small interface: reading, replacing and removing a run record, opening
// the run's other output files, telling whether two names are the same
// file, and putting a file on the disk. One source file implements it per
// system (platform_posix.cpp, platform_windows.cpp); the rest of the engine
// never tests which system it runs on.
//
// A run record (the information file, the control file) may lie in a folder
// that others share: one that a user other than its owner may write, through
// its group or through others, sticky or not (a shared /tmp, a team folder).
// Its name is followed through symbolic links, but a link that another user
// may have planted is not: in a shared folder a link is followed only when it
// belongs to the process's effective user or to the folder's owner (the rule
// is applied at every link of a chain, in the folder where that link lies).
// A record behind a link that may not be followed can be neither read,
// written nor removed. In a shared folder, a record or output file that
// belongs to neither of them, a file with a second name, and a pipe or device
// that is not the user's own are never written into, emptied, kept or read
// back: where the folder lets the user replace the entry (no sticky bit) a
// new file of the user's own takes its name; where it does not, the write
// fails. The run's other output files (the error report, the batch files)
// are reached by the same rule.
#pragma once

#include <cstdint>
#include <cstdio>

enum { PLATFORM_PATH_SIZE = 4096 };

// A record being rewritten whole: the new text goes to `file`, which is
// either a temporary file beside the target that replaces it only on commit,
// or, where the folder refuses this user a new file but the record itself may
// be written, the record itself (rewritten in place).
struct FileReplacement {
  FILE *file;
  bool in_place;         // `file` is the target itself
  bool target_exists;    // there is a file to replace
  intptr_t folder;       // POSIX: the target's folder, open (-1: none)
  intptr_t target_file;  // POSIX: the target opened for writing (-1: none)
  // The file that is replaced and the file being written ("": none): on
  // POSIX their names in the folder, on Windows their full names (UTF-8).
  char target[PLATFORM_PATH_SIZE];
  char temporary[PLATFORM_PATH_SIZE];
};

// Starts the rewrite of the record `path`, following the links that may be
// followed: ready for text in the platform's line-end convention, with the
// target's permissions (or those of a new file). A record that exists must be
// one that this user may open for writing: one its owner made read-only is
// not replaced. False, with nothing left behind, when the rewrite cannot be
// started: a link that may not be followed, a folder in the record's place, a
// record this user may not write, a folder that refuses a new file while the
// record does not exist, or any other failure (no descriptors, no space).
bool replacement_begin(FileReplacement *replacement, const char *path);

// The permissions and owner of a record that a run removed to make anew
// (`known` false: none, or one it may not take over).
struct RecordAttributes {
  bool known;
  unsigned mode;
  unsigned owner;
  unsigned group;
};

// replacement_begin for a record that the run removed earlier: a new file
// gets `earlier`'s permissions and, where the process may, its owner and
// group, as the file replaced would have given them.
bool replacement_begin_as(FileReplacement *replacement, const char *path,
                          const RecordAttributes &earlier);

// Flushes the new text to the disk and puts it in the target's place, so that
// after a power cut the target is whole, old or new. Where the folder refuses
// to let this user replace the target (a sticky folder and the record of
// the folder's owner), the target is rewritten in place instead. In place, the text is
// written over the old one, the file cut to its length and flushed to the
// disk. False, with the temporary file removed, when any of that failed.
bool replacement_commit(FileReplacement *replacement);

// Closes and removes the temporary file; the target stays as it was.
void replacement_abandon(FileReplacement *replacement);

// Opens the record `path` for reading, through the links that may be
// followed. Null when it cannot be opened: errno is ENOENT when there is no
// such record, or when it is another user's in a shared folder that lets
// this user replace it (it is no record of this user's), something else
// (EACCES for a link that may not be followed or another user's record in a
// shared sticky folder, EISDIR for a folder, EINVAL for a pipe) otherwise.
FILE *record_open(const char *path);

// Removes the record `path`: the file at the end of its links (which stay),
// read-only or not, as a folder entry goes whatever the file's own
// permissions are; a device is never removed. A record that is missing, or
// that the folder does not let this user remove, is left to the next write.
// False when the record's name cannot be followed (a link that may not be
// followed, a loop), or when another user's record in a shared sticky folder
// cannot be removed (it would be taken for this run's).
bool record_remove(const char *path);

// Gives the file `name` of the current folder the name `kept` there,
// replacing a file of that name: a run's previous output kept beside the
// next one. Both are names in the current folder alone. Neither name is
// followed through a link, so nothing outside the folder is moved or
// replaced; only a plain file is renamed, and in a shared folder only one
// of this user or of the folder's owner, with no second name. False, with errno (ENOENT when there
// is no such file, EACCES for a file refused), when nothing was renamed.
bool record_keep(const char *name, const char *kept);

// record_remove, which also gives the removed record's attributes in `kept`
// when it was a plain file that may be taken over (null: not wanted).
bool record_remove_keeping(const char *path, RecordAttributes *kept);

// Opens the output file `path` for writing as text, emptied or made anew,
// through the links that may be followed, by the rule for records above: in
// a shared folder another user's entry is replaced by a new file, or, in a
// sticky folder, refused. A device or a pipe that the name leads to (the
// user's link to /dev/null, /dev/stdout) is written as it is. Null, with
// errno, when the file cannot be opened so: EACCES for a link that may not
// be followed or a file refused there, EISDIR for a folder, or what the
// system says; a file refused is left as it was.
FILE *output_open(const char *path);

// Opens a reference file (a code list, a rule-text file) for reading,
// through the links that may be followed, without waiting: anything but a
// plain file is refused (EINVAL, EISDIR), and so is, in a sticky folder that
// everyone may write, a file of neither this user nor the folder's owner
// (EACCES). A team folder's files are accepted: that is how a team shares
// them. Null, with errno, when not opened.
FILE *input_open(const char *path);

// The one run at a time of a program in a folder: an advisory lock on the
// lock file `path` (made when missing, reached by the rule for links), held
// until the process ends, however it ends.
enum RunLockResult {
  RUN_LOCK_TAKEN,
  RUN_LOCK_NO_ROOM,    // the folder refuses this user a new file, or has no room: no lock
  RUN_LOCK_TIMED_OUT,  // another process held it for the whole wait
  RUN_LOCK_FAILED,     // the name cannot be followed, or is no plain file
};
// When another process holds the lock, `waiting` (if any) is called once and
// the lock is waited for at most `wait_seconds`.
RunLockResult run_lock_take(const char *path, unsigned wait_seconds, void (*waiting)(void));

// A file as the system knows it, whatever its names.
struct FileIdentity {
  bool known;
  unsigned long long volume;
  unsigned long long index;
};

// The identity of an open file (`known` false when it cannot be told).
FileIdentity file_identity(FILE *open_file);

// True when `name` names the file of that identity (through any link), which
// need not be open any more.
bool names_file(const FileIdentity &identity, const char *name);

// True when `name` names the file that `open_file` reads (through any link).
bool same_file(FILE *open_file, const char *name);

// Flushes the stream and the system's buffers of its file to the disk. True
// also for a stream that has no disk behind it (a device, a pipe); a plain
// file that cannot be flushed is a failure.
bool file_to_disk(FILE *file);
