// The platform unit on Windows. Names are in the process's code page (UTF-8
// through the programs' manifest, as for fopen) and widened for the system
// calls; a file's only attribute that matters is read-only.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "platform.h"

namespace {

// The name widened from the process's code page; false when it does not fit.
bool wide_name(wchar_t (&to)[PLATFORM_PATH_SIZE], const char *from) {
  return MultiByteToWideChar(CP_ACP, 0, from, -1, to, PLATFORM_PATH_SIZE) != 0;
}

bool copy_path(char *to, const char *from) {
  size_t n = strlen(from);
  if (n >= PLATFORM_PATH_SIZE) return false;
  memcpy(to, from, n + 1);
  return true;
}

// The attributes a replacement takes over from its target: hidden, system,
// archive and not indexed. A read-only target is never replaced.
DWORD attributes_for(const wchar_t *target) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD old = GetFileAttributesW(target);
  if (old == INVALID_FILE_ATTRIBUTES || (old & kept) == 0) return FILE_ATTRIBUTE_NORMAL;
  return old & kept;
}

// Creates a file of that name that did not exist, open for writing.
HANDLE create_new(const char *name, DWORD attributes) {
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (!wide_name(wide, name)) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
}

void delete_file(const char *name) {
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (wide_name(wide, name)) DeleteFileW(wide);
}

// The volume and file index of an open file.
bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION *info) {
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, info) != 0;
}

}  // namespace

bool replacement_begin(FileReplacement *replacement, const char *path) {
  replacement->file = nullptr;
  wchar_t target[PLATFORM_PATH_SIZE];
  if (!copy_path(replacement->target, path) || !wide_name(target, path)) return false;
  const DWORD attributes = attributes_for(target);
  // A name of this process's that no other file has: the process id and a
  // count, tried until one is free.
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    int n = snprintf(replacement->temporary, sizeof replacement->temporary, "%s.%lu-%u", path,
                     (unsigned long)GetCurrentProcessId(), attempt);
    if (n < 0 || (size_t)n >= sizeof replacement->temporary) return false;
    handle = create_new(replacement->temporary, attributes);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Text mode: every line end is written as CR LF.
  int fd = _open_osfhandle((intptr_t)handle, _O_WRONLY | _O_TEXT);
  FILE *file = fd >= 0 ? _fdopen(fd, "w") : nullptr;
  if (!file) {
    if (fd >= 0)
      _close(fd);
    else
      CloseHandle(handle);
    delete_file(replacement->temporary);
    return false;
  }
  replacement->file = file;
  return true;
}

bool replacement_commit(FileReplacement *replacement) {
  bool ok = fflush(replacement->file) == 0 && !ferror(replacement->file) &&
            _commit(_fileno(replacement->file)) == 0;
  if (fclose(replacement->file) != 0) ok = false;
  replacement->file = nullptr;
  wchar_t from[PLATFORM_PATH_SIZE], to[PLATFORM_PATH_SIZE];
  if (ok && wide_name(from, replacement->temporary) && wide_name(to, replacement->target) &&
      MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
    return true;
  delete_file(replacement->temporary);
  return false;
}

void replacement_abandon(FileReplacement *replacement) {
  if (replacement->file) fclose(replacement->file);
  replacement->file = nullptr;
  delete_file(replacement->temporary);
}

// The read-only attribute would keep the file; it is taken off first.
void file_remove(const char *path) {
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (!wide_name(wide, path)) return;
  DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(wide, attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
  DeleteFileW(wide);
}

bool file_is_read_only(const char *path) {
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (!wide_name(wide, path)) return false;
  DWORD attributes = GetFileAttributesW(wide);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool same_file(FILE *open_file, const char *name) {
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (!wide_name(wide, name)) return false;
  BY_HANDLE_FILE_INFORMATION open_info, named_info;
  if (!file_identity((HANDLE)_get_osfhandle(_fileno(open_file)), &open_info)) return false;
  // Opened for no access at all: only its identity is read, whoever holds it.
  HANDLE named = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool ok = file_identity(named, &named_info);
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  return ok && open_info.dwVolumeSerialNumber == named_info.dwVolumeSerialNumber &&
         open_info.nFileIndexHigh == named_info.nFileIndexHigh &&
         open_info.nFileIndexLow == named_info.nFileIndexLow;
}
