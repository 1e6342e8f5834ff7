// The run records' files: section/key=value files (the information file and
// the institution's control file), read and written through the platform
// unit (engine/report/profile.cpp).
#pragma once

#include <cstdint>

// Section/key=value files. profile_get copies at most 31 characters, so
// result must hold 32 bytes. A file that cannot be read or written (read-only
// for this user, a link that may not be followed) is left as it is;
// profile_set returns 1 either way (a held file, below, tells of a failed
// write when it is written).
int profile_set(const char *section, const char *key, const char *value, const char *path);
uint32_t profile_get(const char *section, const char *key, char *result, const char *path);
// From profile_hold on, profile_set and profile_get on that path work on a
// copy in memory, exactly as they would on the file, and profile_write puts
// the copy on the disk when it changed. `fresh`: start from an empty file
// rather than from what the file holds. profile_write and profile_release
// (which also forgets the copy) return false when the file could not be
// written whole, or could not be read (and so cannot be brought up to date);
// a file that is not held, or did not change, counts as written.
void profile_hold(const char *path, bool fresh);
bool profile_write(const char *path);
bool profile_release(const char *path);
