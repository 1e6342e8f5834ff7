// The platform unit on Windows. Names are in the process's code page (UTF-8
// through the programs' manifest, as for fopen) and widened for the system
// calls; the names this unit keeps for itself (FileReplacement) are UTF-8.
// The run's other output files follow a record's rule for its own link.
//
// A record's name may be a symbolic link or a junction. Creating a symbolic
// link to a file needs a privilege that ordinary users do not have, but one
// made by another user (an administrator, a user in developer mode) in a
// shared folder could still send a run's records anywhere: a link that is the
// record's name is followed only when it belongs to the user who runs the
// program or to the owner of its folder, and then the file it finally names
// is replaced. Anything else (a link that may not be followed, a link to
// nothing, a folder) is no record to write.
#include <aclapi.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "platform.h"

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool fail(int error) {
  errno = error;
  return false;
}

// A name of the process's code page, widened; false when it does not fit.
bool wide_name(wchar_t (&to)[PLATFORM_PATH_SIZE], const char *from) {
  return MultiByteToWideChar(CP_ACP, 0, from, -1, to, PLATFORM_PATH_SIZE) != 0;
}

// The names this unit keeps, in UTF-8 whatever the code page, and back.
bool kept_name(char (&to)[PLATFORM_PATH_SIZE], const wchar_t *from) {
  return WideCharToMultiByte(CP_UTF8, 0, from, -1, to, PLATFORM_PATH_SIZE, nullptr, nullptr) != 0;
}

bool wide_kept_name(wchar_t (&to)[PLATFORM_PATH_SIZE], const char *from) {
  return MultiByteToWideChar(CP_UTF8, 0, from, -1, to, PLATFORM_PATH_SIZE) != 0;
}

// An existing file or folder, for its attributes and owner only; with
// `through_links` the file at the end of a link, else the entry itself.
HANDLE open_entry(const wchar_t *name, DWORD access, bool through_links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (through_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(name, access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The folder of a name: the part before its last separator ("." for a bare
// name; the root itself kept whole).
void folder_of(wchar_t (&folder)[PLATFORM_PATH_SIZE], const wchar_t *name) {
  size_t end = 0;
  for (size_t i = 0; name[i] != L'\0'; ++i)
    if (name[i] == L'\\' || name[i] == L'/') end = i;
  if (end == 0 && name[0] != L'\\' && name[0] != L'/') {
    wcscpy(folder, L".");
    return;
  }
  if (end == 0 || name[end - 1] == L':') ++end;  // "\", "C:\"
  memcpy(folder, name, end * sizeof(wchar_t));
  folder[end] = L'\0';
}

// True when the SID is the process's user or the owner it gives new files.
bool is_own(PSID sid) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  union {
    TOKEN_USER user;
    TOKEN_OWNER owner;
    char bytes[512];
  } info;
  DWORD size = 0;
  bool own = GetTokenInformation(token, TokenUser, &info, sizeof info, &size) &&
             EqualSid(info.user.User.Sid, sid);
  if (!own)
    own = GetTokenInformation(token, TokenOwner, &info, sizeof info, &size) &&
          EqualSid(info.owner.Owner, sid);
  CloseHandle(token);
  return own;
}

// The rule for a link in the record's place: its owner is the user or the
// owner of the folder that holds it.
bool may_follow(HANDLE link, const wchar_t *name) {
  PSID link_owner = nullptr;
  PSECURITY_DESCRIPTOR link_security = nullptr;
  if (GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &link_owner, nullptr,
                      nullptr, nullptr, &link_security) != ERROR_SUCCESS)
    return false;
  bool allowed = is_own(link_owner);
  if (!allowed) {
    wchar_t folder_name[PLATFORM_PATH_SIZE];
    folder_of(folder_name, name);
    HANDLE folder = open_entry(folder_name, READ_CONTROL, false);
    PSID folder_owner = nullptr;
    PSECURITY_DESCRIPTOR folder_security = nullptr;
    if (folder != INVALID_HANDLE_VALUE &&
        GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &folder_owner, nullptr,
                        nullptr, nullptr, &folder_security) == ERROR_SUCCESS)
      allowed = EqualSid(link_owner, folder_owner) != 0;
    if (folder_security) LocalFree(folder_security);
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  }
  LocalFree(link_security);
  return allowed;
}

// Where a record's name leads: the file of that name, or the file at the end
// of a link that may be followed. False, with errno, when there is none: a
// link that may not be followed (EACCES), a link to nothing or a missing
// folder (ENOENT), a folder (EISDIR).
struct Place {
  wchar_t path[PLATFORM_PATH_SIZE];
  bool exists;
  DWORD attributes;  // of the file, when it exists
};

bool find_place(Place *place, const char *name) {
  // The full name: the folder is part of it (ReplaceFileW makes its own
  // files beside the record, in the folder that the name says).
  wchar_t given[PLATFORM_PATH_SIZE];
  if (!wide_name(given, name)) return fail(ENAMETOOLONG);
  const DWORD full = GetFullPathNameW(given, PLATFORM_PATH_SIZE, place->path, nullptr);
  if (full == 0 || full >= PLATFORM_PATH_SIZE) return fail(ENAMETOOLONG);
  HANDLE entry = open_entry(place->path, FILE_READ_ATTRIBUTES | READ_CONTROL, false);
  if (entry == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    place->exists = false;
    if (error == ERROR_FILE_NOT_FOUND) return true;
    return fail(error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES);
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  bool known = GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag) != 0;
  if (!known) {
    // A file system that cannot tell the kind of a reparse point: any one
    // counts as a link.
    BY_HANDLE_FILE_INFORMATION info;
    known = GetFileInformationByHandle(entry, &info) != 0;
    tag.FileAttributes = known ? info.dwFileAttributes : 0;
    tag.ReparseTag = IO_REPARSE_TAG_SYMLINK;
  }
  // Other reparse points (files kept in the cloud, deduplicated files) are
  // plain files to a program.
  const bool link = known && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    IsReparseTagNameSurrogate(tag.ReparseTag);
  const bool allowed = known && (!link || may_follow(entry, place->path));
  CloseHandle(entry);
  if (!allowed) return fail(EACCES);
  DWORD attributes = tag.FileAttributes;
  if (link) {
    HANDLE target = open_entry(place->path, FILE_READ_ATTRIBUTES, true);
    if (target == INVALID_HANDLE_VALUE) return fail(ENOENT);
    wchar_t final_path[PLATFORM_PATH_SIZE];
    const DWORD n = GetFinalPathNameByHandleW(target, final_path, PLATFORM_PATH_SIZE,
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    BY_HANDLE_FILE_INFORMATION info;
    const bool got = GetFileInformationByHandle(target, &info) != 0;
    CloseHandle(target);
    if (n == 0 || n >= PLATFORM_PATH_SIZE || !got) return fail(ENAMETOOLONG);
    memcpy(place->path, final_path, (n + 1) * sizeof(wchar_t));
    attributes = info.dwFileAttributes;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail(EISDIR);
  place->exists = true;
  place->attributes = attributes;
  return true;
}

// The attributes a new file takes over from the one it replaces: hidden,
// system, archive and not indexed (ReplaceFileW keeps them too).
DWORD attributes_for(const wchar_t *target) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD old = GetFileAttributesW(target);
  if (old == INVALID_FILE_ATTRIBUTES || (old & kept) == 0) return FILE_ATTRIBUTE_NORMAL;
  return old & kept;
}

void delete_kept(const char *name) {
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (wide_kept_name(wide, name)) DeleteFileW(wide);
}

// A text stream on a file handle: every line end is written as CR LF.
FILE *text_stream(HANDLE handle, int mode) {
  int fd = _open_osfhandle((intptr_t)handle, mode | _O_TEXT);
  FILE *file = fd >= 0 ? _fdopen(fd, "w") : nullptr;
  if (!file) {
    if (fd >= 0)
      _close(fd);
    else
      CloseHandle(handle);
  }
  return file;
}

// Copies the finished temporary file over the target from its start, cut
// to that length and flushed: the rewrite in place where this user may
// write the target but not replace it.
bool copy_over(const wchar_t *from, const wchar_t *to) {
  HANDLE source = CreateFileW(from, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE target = CreateFileW(to, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  bool ok = source != INVALID_HANDLE_VALUE && target != INVALID_HANDLE_VALUE;
  char block[8192];
  for (DWORD n = 0; ok;) {
    ok = ReadFile(source, block, sizeof block, &n, nullptr) != 0;
    if (!ok || n == 0) break;
    DWORD written = 0;
    ok = WriteFile(target, block, n, &written, nullptr) != 0 && written == n;
  }
  ok = ok && SetEndOfFile(target) && FlushFileBuffers(target);
  if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
  if (target != INVALID_HANDLE_VALUE) CloseHandle(target);
  return ok;
}

}  // namespace

bool replacement_begin(FileReplacement *replacement, const char *path) {
  replacement->file = nullptr;
  replacement->in_place = replacement->target_exists = false;
  replacement->folder = replacement->target_file = -1;
  replacement->temporary[0] = '\0';
  Place place;
  if (!find_place(&place, path) || !kept_name(replacement->target, place.path)) return false;
  replacement->target_exists = place.exists;
  // Whether this user may write the record is what opening it says: the
  // access list refuses it, and so does the read-only attribute (which a
  // privileged process would otherwise get past).
  HANDLE in_place = INVALID_HANDLE_VALUE;
  if (place.exists) {
    if (place.attributes & FILE_ATTRIBUTE_READONLY) return fail(EACCES);
    in_place =
        CreateFileW(place.path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in_place == INVALID_HANDLE_VALUE) return fail(EACCES);
  }
  // A name of this process's that no other file has: the process id and a
  // count, tried until one is free.
  const DWORD attributes = attributes_for(place.path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    wchar_t temporary[PLATFORM_PATH_SIZE];
    int n = snprintf(replacement->temporary, sizeof replacement->temporary, "%s.%lu-%u",
                     replacement->target, (unsigned long)GetCurrentProcessId(), attempt);
    if (n < 0 || (size_t)n >= sizeof replacement->temporary ||
        !wide_kept_name(temporary, replacement->temporary))
      error = ERROR_FILENAME_EXCED_RANGE;
    else if ((handle = CreateFileW(temporary, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   attributes, nullptr)) == INVALID_HANDLE_VALUE)
      error = GetLastError();
    else
      error = 0;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    replacement->temporary[0] = '\0';
    // A folder that refuses this user a new file, and a record that the
    // user may write: the record is rewritten in place. Any other failure
    // is a failure.
    if (in_place == INVALID_HANDLE_VALUE || error != ERROR_ACCESS_DENIED) {
      if (in_place != INVALID_HANDLE_VALUE) CloseHandle(in_place);
      return fail(error == ERROR_ACCESS_DENIED ? EACCES : EIO);
    }
    replacement->in_place = true;
    replacement->file = text_stream(in_place, _O_WRONLY);
    return replacement->file != nullptr;
  }
  if (in_place != INVALID_HANDLE_VALUE) CloseHandle(in_place);
  replacement->file = text_stream(handle, _O_RDWR);
  if (!replacement->file) {
    delete_kept(replacement->temporary);
    replacement->temporary[0] = '\0';
    return fail(EIO);
  }
  return true;
}

// An existing record is replaced with ReplaceFileW, which keeps the old
// file's attributes, creation time and access list; a new one is moved into
// place.
bool replacement_commit(FileReplacement *replacement) {
  FILE *file = replacement->file;
  replacement->file = nullptr;
  bool ok = fflush(file) == 0 && !ferror(file);
  if (replacement->in_place) {
    // After the flush the file's position is the end of the new text.
    HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
    ok = ok && SetEndOfFile(handle) && FlushFileBuffers(handle);
    if (fclose(file) != 0) ok = false;
    return ok;
  }
  ok = ok && _commit(_fileno(file)) == 0;
  if (fclose(file) != 0) ok = false;
  wchar_t from[PLATFORM_PATH_SIZE], to[PLATFORM_PATH_SIZE];
  ok =
      ok && wide_kept_name(from, replacement->temporary) && wide_kept_name(to, replacement->target);
  bool replaced = false;
  if (ok && replacement->target_exists) {
    replaced =
        ReplaceFileW(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    const DWORD error = replaced ? 0 : GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      // The old file has left its name, the new one has not taken it yet:
      // it is put there now.
      ok = replaced =
          MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    else if (error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED)
      // This user may write the record but not replace it.
      ok = copy_over(from, to);
    else
      ok = replaced;
  } else if (ok) {
    ok = replaced = MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!replaced) DeleteFileW(from);
  return ok;
}

void replacement_abandon(FileReplacement *replacement) {
  if (replacement->file) fclose(replacement->file);
  replacement->file = nullptr;
  if (replacement->temporary[0] != '\0') delete_kept(replacement->temporary);
}

FILE *record_open(const char *path) {
  Place place;
  if (!find_place(&place, path)) return nullptr;
  if (!place.exists) {
    errno = ENOENT;
    return nullptr;
  }
  return _wfopen(place.path, L"rb");
}

// The read-only attribute would keep the file; it is taken off first.
bool record_remove(const char *path) {
  Place place;
  if (!find_place(&place, path)) return errno == ENOENT;
  if (!place.exists) return true;
  DWORD attributes = GetFileAttributesW(place.path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(place.path, attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
  DeleteFileW(place.path);
  return true;
}

// An output file is judged as a record is (its own link, where it is one),
// then opened in text mode by the name that judgement reached. A name of
// the device namespace (NUL, CON, \\.\pipe\...) is no file in a folder
// and is opened as it is given.
FILE *output_open(const char *path) {
  wchar_t given[PLATFORM_PATH_SIZE], full[PLATFORM_PATH_SIZE];
  if (!wide_name(given, path)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const DWORD n = GetFullPathNameW(given, PLATFORM_PATH_SIZE, full, nullptr);
  if (n != 0 && n < PLATFORM_PATH_SIZE && wcsncmp(full, L"\\\\.\\", 4) == 0)
    return _wfopen(given, L"w");
  Place place;
  if (!find_place(&place, path)) return nullptr;
  return _wfopen(place.path, L"w");
}

FileIdentity file_identity(FILE *open_file) {
  FileIdentity identity{};
  BY_HANDLE_FILE_INFORMATION info;
  HANDLE handle = open_file ? (HANDLE)_get_osfhandle(_fileno(open_file)) : INVALID_HANDLE_VALUE;
  if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info))
    identity = FileIdentity{true, info.dwVolumeSerialNumber,
                            ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow};
  return identity;
}

bool names_file(const FileIdentity &identity, const char *name) {
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (!identity.known || !wide_name(wide, name)) return false;
  // Opened for no access at all: only its identity is read, whoever holds it.
  HANDLE named =
      CreateFileW(wide, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(named, &info) != 0;
  CloseHandle(named);
  return known && identity.volume == info.dwVolumeSerialNumber &&
         identity.index == (((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow);
}

bool same_file(FILE *open_file, const char *name) {
  return names_file(file_identity(open_file), name);
}

// Only a file on a disk is committed; the console or NUL has nothing to flush.
bool file_to_disk(FILE *file) {
  if (fflush(file) != 0 || ferror(file)) return false;
  HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
  return handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
         _commit(_fileno(file)) == 0;
}

// Windows has no folder modes to take over: a new record gets the
// attributes of a new file.
bool replacement_begin_as(FileReplacement *replacement, const char *path,
                          const RecordAttributes &earlier) {
  (void)earlier;
  return replacement_begin(replacement, path);
}

bool record_remove_keeping(const char *path, RecordAttributes *kept) {
  if (kept) *kept = RecordAttributes{};
  return record_remove(path);
}

// A reference file is read as a record is; a device or a pipe (NUL, CON,
// \\.\pipe\...) is no plain file and is refused.
FILE *input_open(const char *path) {
  FILE *file = record_open(path);
  if (file && GetFileType((HANDLE)_get_osfhandle(_fileno(file))) != FILE_TYPE_DISK) {
    fclose(file);
    errno = EINVAL;
    return nullptr;
  }
  return file;
}

// The lock is a byte range locked with LockFileEx on the lock file, opened
// for reading and shared with every other opener; the system releases it
// when the process ends, however it ends.
RunLockResult run_lock_take(const char *path, unsigned wait_seconds, void (*waiting)(void)) {
  enum { LOCK_POLL_MS = 50 };
  wchar_t wide[PLATFORM_PATH_SIZE];
  if (!wide_name(wide, path)) return RUN_LOCK_FAILED;
  HANDLE handle = CreateFileW(wide, GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_ACCESS_DENIED ? RUN_LOCK_NO_ROOM : RUN_LOCK_FAILED;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return RUN_LOCK_FAILED;
  }
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  OVERLAPPED at{};
  if (LockFileEx(handle, flags, 0, 1, 0, &at)) return RUN_LOCK_TAKEN;
  if (GetLastError() != ERROR_LOCK_VIOLATION) {
    CloseHandle(handle);
    return RUN_LOCK_FAILED;
  }
  if (waiting) waiting();
  const unsigned long long polls = (unsigned long long)wait_seconds * 1000 / LOCK_POLL_MS;
  for (unsigned long long poll = 0; poll < polls; ++poll) {
    Sleep(LOCK_POLL_MS);
    OVERLAPPED again{};
    if (LockFileEx(handle, flags, 0, 1, 0, &again)) return RUN_LOCK_TAKEN;
  }
  CloseHandle(handle);
  return RUN_LOCK_TIMED_OUT;
}
