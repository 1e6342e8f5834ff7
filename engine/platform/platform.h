// Everything the engine does differently on each operating system, behind
// one small interface: replacing a file by a finished temporary one, telling
// whether two names are the same file, and a file's read-only state. One
// source file implements it per system (platform_posix.cpp,
// platform_windows.cpp); the rest of the engine never tests which system it
// runs on.
#pragma once

#include <cstdio>

enum { PLATFORM_PATH_SIZE = 4096 };

// A file being rewritten whole: the new text goes to `file`, a temporary
// file beside the target, which replaces the target only on commit.
struct FileReplacement {
  FILE *file;
  char target[PLATFORM_PATH_SIZE];     // the file that is replaced
  char temporary[PLATFORM_PATH_SIZE];  // the file being written
};

// Opens the temporary file beside `path`, with the attributes the target
// has (or those of a new file), ready for text in the platform's line-end
// convention. A symbolic link is followed: the target is the file it names,
// and the temporary file lies beside that. False, with nothing left behind,
// when it cannot be made (a folder that may not be written, for instance).
bool replacement_begin(FileReplacement *replacement, const char *path);

// Flushes the temporary file to the disk, closes it and puts it in the
// target's place, so that after a power cut the target is whole, old or new.
// False, with the target as it was and the temporary file removed, when any
// of that failed.
bool replacement_commit(FileReplacement *replacement);

// Closes and removes the temporary file; the target stays as it was.
void replacement_abandon(FileReplacement *replacement);

// Deletes the file, read-only or not, as a directory entry goes whatever the
// file's own permissions are.
void file_remove(const char *path);

// True when the file exists and its owner made it read-only for us.
bool file_is_read_only(const char *path);

// True when `name` names the file that `open_file` reads (through any link).
bool same_file(FILE *open_file, const char *name);
