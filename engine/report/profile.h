// The run records' files: section/key=value files (the information file and
// the institution's control file), read and written through the platform
// unit (engine/report/profile.cpp).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Section/key=value files. profile_get copies at most 31 characters, so
// result must hold 32 bytes. profile_set returns 1 when the value was set
// (in the held copy, or in the file, written and checked at once), 0 when
// not: memory ran out, the held file could not be read, or the file could
// not be written (read-only for this user, a link that may not be
// followed); the file is then left as it is.
int profile_set(const char *section, const char *key, const char *value, const char *path);
uint32_t profile_get(const char *section, const char *key, char *result, const char *path);
// From profile_hold on, profile_set and profile_get on that path work on a
// copy in memory, exactly as they would on the file, and profile_write puts
// the copy on the disk when it changed. `fresh`: start from an empty file
// rather than from what the file holds. profile_hold returns false when the
// file cannot be held (a path too long to keep, no free place): it is then
// written at each profile_set. profile_write and profile_release (which
// also forgets the copy) return false when the file could not be written
// whole, or could not be read (and so cannot be brought up to date); for a
// file that is not held, false when a profile_set on it failed since the
// last profile_write. A file that did not change counts as written.
bool profile_hold(const char *path, bool fresh);
bool profile_write(const char *path);
bool profile_release(const char *path);
// The attributes that the held file gets when it is made anew (the record
// that the run removed at its start); a file that exists keeps its own.
void profile_keep_attributes(const char *path, const RecordAttributes &earlier);
