// The platform unit on Windows. Names are in the process's code page (UTF-8
// through the programs' manifest, as for fopen) and widened for the system
// calls; the names this unit keeps for itself (FileReplacement) are UTF-8.
//
// A name is followed one part at a time from its root ("C:\", a share): each
// part is opened in the folder before it, through that folder's handle and
// as itself (a symbolic link or a junction is opened, not followed), each
// link met is judged where it lies and its text read there, and the file is
// then read, replaced, renamed and deleted through the handles so reached.
// No name is looked up twice, and a link or a junction put in a checked
// part's place in between is never followed.
//
// Windows cannot easily tell which folders others may write, so the rule
// that POSIX keeps for shared folders holds in every folder here: a link (a
// symbolic link, a junction, which needs no privilege) is followed only when
// it belongs to the user who runs the program, to the owner of its folder or
// to the system itself (LocalSystem, the Administrators group, the installer
// service: those who may write anywhere anyway, and who own the junctions
// that Windows itself puts in C:\ and in profiles). An existing record or
// output that belongs to none of them is never written into, emptied or read
// back: a record of that kind reads as missing, and both are replaced by a
// new file of the user's own where the folder lets the user do so, or are a
// write failure where it does not. A file with a second name is not written
// in place either, but replaced.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <bcrypt.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <winternl.h>

#include <cstring>
#include <cwchar>

#include "platform.h"

namespace {

// Links followed before a chain counts as a loop (Windows' own limit is 63),
// the room for one part of a name, and the tries at a fresh name.
enum {
  MAX_LINKS_FOLLOWED = 40,
  NAME_SIZE = 256,
  TEMPORARY_TRIES = 100,
  RANDOM_LETTERS = 12,
  OUTPUT_LOOKS = 3
};

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The native classes of a rename and a deletion, and of their kinds with
// POSIX semantics (Windows 10 1709 and later). The Win32 call for them reads
// a rename's new name as a full name on some systems, whatever folder handle
// comes with it: they go to the native call.
const FILE_INFORMATION_CLASS kRenameInformation = (FILE_INFORMATION_CLASS)10;
const FILE_INFORMATION_CLASS kDispositionInformation = (FILE_INFORMATION_CLASS)13;
const FILE_INFORMATION_CLASS kDispositionInformationEx = (FILE_INFORMATION_CLASS)64;
const FILE_INFORMATION_CLASS kRenameInformationEx = (FILE_INFORMATION_CLASS)65;

bool fail(int error) {
  errno = error;
  return false;
}

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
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

// A name made whole from the current folder, or false when it does not fit.
bool full_name(wchar_t (&to)[PLATFORM_PATH_SIZE], const wchar_t *from) {
  const DWORD n = GetFullPathNameW(from, PLATFORM_PATH_SIZE, to, nullptr);
  return n != 0 && n < PLATFORM_PATH_SIZE;
}

// "C:\", "\\?\C:\": the length of a drive's root at `at`, or 0.
size_t drive_root(const wchar_t *path, size_t at) {
  const wchar_t c = path[at];
  const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
  return letter && path[at + 1] == L':' && path[at + 2] == L'\\' ? at + 3 : 0;
}

// "server\share\" at `at`: the length up to and with the share's separator.
size_t share_root(const wchar_t *path, size_t at) {
  const wchar_t *server_end = wcschr(path + at, L'\\');
  if (!server_end || server_end == path + at) return 0;
  const wchar_t *share_end = wcschr(server_end + 1, L'\\');
  if (!share_end || share_end == server_end + 1) return 0;
  return (size_t)(share_end - path) + 1;
}

// The length of the root of a full name, which is no entry of a folder and
// is not judged: "C:\", "\\server\share\" and their "\\?\" forms, a volume
// ("\\?\Volume{...}\"). 0 for a name of the device namespace ("\\.\NUL",
// "\\.\pipe\x") or any other.
size_t root_length(const wchar_t *path) {
  if (drive_root(path, 0)) return 3;
  if (wcsncmp(path, L"\\\\?\\", 4) == 0) {
    if (drive_root(path, 4)) return 7;
    if (_wcsnicmp(path + 4, L"UNC\\", 4) == 0) return share_root(path, 8);
    if (_wcsnicmp(path + 4, L"Volume{", 7) != 0) return 0;
    const wchar_t *end = wcschr(path + 4, L'\\');
    return end ? (size_t)(end - path) + 1 : 0;
  }
  if (path[0] == L'\\' && path[1] == L'\\' && path[2] != L'.' && path[2] != L'?')
    return share_root(path, 2);
  return 0;
}

// An entry of an open folder by its name there, as itself: a link or a
// junction is opened, not followed. INVALID_HANDLE_VALUE, with the system's
// error in `error`, when it cannot be opened so.
HANDLE open_at(HANDLE folder, const wchar_t *name, ACCESS_MASK access, ULONG disposition,
               ULONG options, ULONG attributes, ULONG share, DWORD *error) {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name);
  text.Length = text.MaximumLength = (USHORT)(wcslen(name) * sizeof(wchar_t));
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS status = NtCreateFile(
      &handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
      options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (status >= 0) return handle;
  *error = RtlNtStatusToDosError(status);
  return INVALID_HANDLE_VALUE;
}

// The same entry opened again for other access, through its handle.
HANDLE reopen(HANDLE entry, DWORD access) {
  return ReOpenFile(entry, access, kShareAll, 0);
}

// True when the SID is the user the process runs as (not the owner the
// token gives new files, which for an elevated administrator is the
// Administrators group).
bool is_own(PSID sid) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  union {
    TOKEN_USER user;
    char bytes[512];
  } info;
  DWORD size = 0;
  const bool own = GetTokenInformation(token, TokenUser, &info, sizeof info, &size) &&
                   EqualSid(info.user.User.Sid, sid);
  CloseHandle(token);
  return own;
}

// True for the system's own accounts, which may write any folder anyway.
bool is_system(PSID sid) {
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
    return true;
  // NT SERVICE\TrustedInstaller, the owner of the system's own files.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID installer = nullptr;
  if (!AllocateAndInitializeSid(&nt, 6, 80, 956008885, 3418522649u, 1831038044, 1853292631,
                                2271478464u, 0, 0, &installer))
    return false;
  const bool same = EqualSid(installer, sid) != 0;
  FreeSid(installer);
  return same;
}

// True when the open entry belongs to the user, to the owner of the open
// folder that holds it, or to the system. False when an owner cannot be read.
bool trusted(HANDLE entry, HANDLE folder) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  if (GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &security) != ERROR_SUCCESS)
    return false;
  bool allowed = is_own(owner) || is_system(owner);
  PSID folder_owner = nullptr;
  PSECURITY_DESCRIPTOR folder_security = nullptr;
  if (!allowed && GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &folder_owner,
                                  nullptr, nullptr, nullptr, &folder_security) == ERROR_SUCCESS)
    allowed = EqualSid(owner, folder_owner) != 0;
  if (folder_security) LocalFree(folder_security);
  LocalFree(security);
  return allowed;
}

// A folder or a root opened for use as the folder of relative opens: with
// the right to read its owner where it is granted.
HANDLE open_root(const wchar_t *name) {
  HANDLE root = CreateFileW(name, READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (root == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    root = CreateFileW(name, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return root;
}

// The kind of an open entry; false when it cannot be told.
bool entry_kind(HANDLE entry, FILE_ATTRIBUTE_TAG_INFO *tag) {
  if (GetFileInformationByHandleEx(entry, FileAttributeTagInfo, tag, sizeof *tag)) return true;
  // A file system that cannot tell the kind of a reparse point: any one
  // counts as a link.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(entry, &info)) return false;
  tag->FileAttributes = info.dwFileAttributes;
  tag->ReparseTag = IO_REPARSE_TAG_SYMLINK;
  return true;
}

// Puts the text of a link, the part path[at, stop) of `path`, in that part's
// place, so that `path` is the full name to follow next: a relative text
// from the link's folder (or, when it starts with a separator, from the root
// of its drive), an absolute one ("\??\C:\x", "\??\UNC\server\x",
// "\??\Volume{...}\x") in its Win32 form. ".." in the text goes back
// from the link's own folder, as Windows reads it. False, with errno, for
// any other text (a name of the native namespace) or one too long.
bool put_link_text(wchar_t (&path)[PLATFORM_PATH_SIZE], size_t at, size_t stop, const wchar_t *text,
                   bool relative) {
  wchar_t joined[PLATFORM_PATH_SIZE];
  const wchar_t *tail = text;
  size_t n = 0;  // of joined, the part before the text
  if (text[0] == L'\0') return fail(ENOENT);
  if (relative) {
    n = text[0] == L'\\' ? root_length(path) - 1 : at;
    memcpy(joined, path, n * sizeof(wchar_t));
  } else if (wcsncmp(text, L"\\??\\", 4) == 0) {
    tail = text + 4;
    if (_wcsnicmp(tail, L"UNC\\", 4) == 0) {
      tail += 3;
      joined[n++] = L'\\';
    } else if (!drive_root(tail, 0)) {
      memcpy(joined, L"\\\\?\\", 4 * sizeof(wchar_t));
      n = 4;
    }
  } else {
    return fail(ENOENT);
  }
  const size_t tail_length = wcslen(tail), rest_length = wcslen(path + stop);
  if (n + tail_length + rest_length >= PLATFORM_PATH_SIZE) return fail(ENAMETOOLONG);
  memcpy(joined + n, tail, tail_length * sizeof(wchar_t));
  memcpy(joined + n + tail_length, path + stop, (rest_length + 1) * sizeof(wchar_t));
  return full_name(path, joined) || fail(ENAMETOOLONG);
}

// Follows the link `link`, the part path[at, stop) of `path` (see
// put_link_text). Symbolic links and junctions are read; any other kind of
// link (a WSL link) is one that Windows cannot follow either.
bool follow_link(HANDLE link, wchar_t (&path)[PLATFORM_PATH_SIZE], size_t at, size_t stop) {
  alignas(8) unsigned char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD got = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &got, nullptr))
    return fail(EACCES);
  // The header, then the substitute name's offset and length in the names
  // that follow (after a symbolic link's flags).
  ULONG tag = 0, flags = 0;
  USHORT offset = 0, length = 0;
  size_t names_at = 0;
  if (got >= 12) {
    memcpy(&tag, data, sizeof tag);
    memcpy(&offset, data + 8, sizeof offset);
    memcpy(&length, data + 10, sizeof length);
  }
  if (tag == IO_REPARSE_TAG_SYMLINK && got >= 20) {
    memcpy(&flags, data + 16, sizeof flags);
    names_at = 20;
  } else if (tag == IO_REPARSE_TAG_MOUNT_POINT && got >= 16) {
    names_at = 16;
  } else {
    return fail(EACCES);
  }
  const size_t count = length / sizeof(wchar_t);
  if (names_at + offset + length > got || count >= PLATFORM_PATH_SIZE) return fail(ENAMETOOLONG);
  wchar_t text[PLATFORM_PATH_SIZE];
  memcpy(text, data + names_at + offset, count * sizeof(wchar_t));
  text[count] = L'\0';
  return put_link_text(path, at, stop, text, (flags & SYMLINK_FLAG_RELATIVE) != 0);
}

// Where a name leads: the folder that holds the last entry, open, and the
// entry's name there; when it exists, the entry itself, open as itself
// (never a link) for reading its attributes and owner.
struct Place {
  HANDLE folder;
  HANDLE entry;  // INVALID_HANDLE_VALUE when there is none
  wchar_t name[NAME_SIZE];
  wchar_t path[PLATFORM_PATH_SIZE];  // the full name of the entry
  size_t folder_length;              // of the folder's full name in `path`, with its separator
  bool exists;
  bool trusted;  // it belongs to the user, the folder's owner or the system
  bool device;   // no file on a disk: written as it is where it may be written
  DWORD attributes;
  DWORD links;  // its names
};

void close_place(Place *place) {
  if (place->entry != INVALID_HANDLE_VALUE) CloseHandle(place->entry);
  if (place->folder != INVALID_HANDLE_VALUE) CloseHandle(place->folder);
  place->entry = place->folder = INVALID_HANDLE_VALUE;
}

// Follows `name` to its place, judging every part of it from its root and
// every link met on the way. False, with errno set and nothing open, when it
// cannot be followed: a link that may not be followed (EACCES), a loop
// (ELOOP), a name too long (ENAMETOOLONG), a folder on the way that is
// missing or is no folder (ENOENT), a name that is or can only be a folder
// (EISDIR), or a name of the device namespace (EINVAL).
bool find_place(Place *place, const char *name) {
  place->folder = place->entry = INVALID_HANDLE_VALUE;
  place->exists = place->trusted = place->device = false;
  wchar_t given[PLATFORM_PATH_SIZE];
  if (!wide_name(given, name)) return fail(ENAMETOOLONG);
  if (given[0] == L'\0') return fail(ENOENT);
  // `path` is rewritten in place as links are followed.
  wchar_t(&path)[PLATFORM_PATH_SIZE] = place->path;
  if (!full_name(path, given)) return fail(ENAMETOOLONG);
  for (int links = 0;;) {
    const size_t root = root_length(path);
    if (root == 0) return fail(EINVAL);
    const size_t end = wcslen(path);
    if (end == root || path[end - 1] == L'\\') return fail(EISDIR);
    wchar_t root_name[PLATFORM_PATH_SIZE];
    memcpy(root_name, path, root * sizeof(wchar_t));
    root_name[root] = L'\0';
    HANDLE folder = open_root(root_name);
    if (folder == INVALID_HANDLE_VALUE) return fail(errno_of(GetLastError()));
    size_t at = root;
    int error = 0;
    bool followed = false;
    while (error == 0 && !followed) {
      size_t stop = at;
      while (path[stop] != L'\0' && path[stop] != L'\\') ++stop;
      const bool last = path[stop] == L'\0';
      const size_t length = stop - at;
      if (length == 0) {  // "\\" in a "\\?\" name, which is not made whole
        at = stop + 1;
        continue;
      }
      if (length >= NAME_SIZE) {
        error = ENAMETOOLONG;
        break;
      }
      wchar_t part[NAME_SIZE];
      memcpy(part, path + at, length * sizeof(wchar_t));
      part[length] = L'\0';
      DWORD system_error = 0;
      HANDLE entry = open_at(folder, part, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, 0,
                             kShareAll, &system_error);
      if (entry == INVALID_HANDLE_VALUE && system_error == ERROR_ACCESS_DENIED)
        entry =
            open_at(folder, part, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, 0, kShareAll, &system_error);
      if (entry == INVALID_HANDLE_VALUE) {
        if (last && system_error == ERROR_FILE_NOT_FOUND) {
          place->folder = folder;
          memcpy(place->name, part, (length + 1) * sizeof(wchar_t));
          place->folder_length = at;
          return true;
        }
        error = errno_of(system_error);
        break;
      }
      FILE_ATTRIBUTE_TAG_INFO tag{};
      if (!entry_kind(entry, &tag)) {
        CloseHandle(entry);
        error = EACCES;
        break;
      }
      // Other reparse points (files kept in the cloud, deduplicated files)
      // are plain files to a program.
      if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
          IsReparseTagNameSurrogate(tag.ReparseTag)) {
        if (++links > MAX_LINKS_FOLLOWED)
          error = ELOOP;
        else if (!trusted(entry, folder))
          error = EACCES;
        else if (!follow_link(entry, path, at, stop))
          error = errno;
        CloseHandle(entry);
        followed = true;
        continue;
      }
      if (last) {
        BY_HANDLE_FILE_INFORMATION info{};
        // A name in a folder is a file on a disk; only wine shows the
        // host's devices there (a link to /dev/null), which have no index.
        const bool device = GetFileType(entry) != FILE_TYPE_DISK;
        if (device) info.nNumberOfLinks = 1;
        if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          error = EISDIR;
        } else if (!device && !GetFileInformationByHandle(entry, &info)) {
          error = EACCES;
        } else {
          place->device = device;
          place->folder = folder;
          place->entry = entry;
          memcpy(place->name, part, (length + 1) * sizeof(wchar_t));
          place->folder_length = at;
          place->exists = true;
          place->trusted = trusted(entry, folder);
          place->attributes = tag.FileAttributes;
          place->links = info.nNumberOfLinks;
          return true;
        }
        CloseHandle(entry);
        break;
      }
      if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(entry);
        error = ENOENT;
        break;
      }
      // A folder on the way: what follows is opened in it, whatever takes
      // its name later.
      CloseHandle(folder);
      folder = entry;
      at = stop + 1;
    }
    CloseHandle(folder);
    if (error != 0) return fail(error);
  }
}

// A file is the user's to write in place and to read back only when it is
// trusted and has this one name: another user's file, or a second name of
// someone's file, is replaced, not written, and reads as missing.
bool users_own(const Place &place) {
  return place.trusted && place.links <= 1;
}

// The attributes a new file takes over from the one it replaces: hidden,
// system, archive and not indexed.
DWORD attributes_for(const Place &place) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (!place.exists || !users_own(place) || (place.attributes & kept) == 0)
    return FILE_ATTRIBUTE_NORMAL;
  return place.attributes & kept;
}

// A new file beside the entry, "<name>.<12 random letters>", open for
// reading, writing and its own rename or deletion; its full name in `kept`.
// INVALID_HANDLE_VALUE, with the system's error, when none can be made.
HANDLE create_temporary(const Place &place, DWORD attributes, char (&kept)[PLATFORM_PATH_SIZE],
                        DWORD *error) {
  static const wchar_t letters[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const size_t length = wcslen(place.name);
  if (length + 1 + RANDOM_LETTERS >= NAME_SIZE ||
      place.folder_length + NAME_SIZE >= PLATFORM_PATH_SIZE) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return INVALID_HANDLE_VALUE;
  }
  for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
    unsigned char random[RANDOM_LETTERS];
    if (BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
      *error = ERROR_GEN_FAILURE;
      return INVALID_HANDLE_VALUE;
    }
    wchar_t name[NAME_SIZE];
    memcpy(name, place.name, length * sizeof(wchar_t));
    name[length] = L'.';
    for (int i = 0; i < RANDOM_LETTERS; ++i)
      name[length + 1 + i] = letters[random[i] % (sizeof letters / sizeof letters[0] - 1)];
    name[length + 1 + RANDOM_LETTERS] = L'\0';
    HANDLE file = open_at(place.folder, name,
                          GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                          FILE_CREATE, FILE_NON_DIRECTORY_FILE, attributes, FILE_SHARE_READ, error);
    if (file != INVALID_HANDLE_VALUE) {
      wchar_t full[PLATFORM_PATH_SIZE];
      memcpy(full, place.path, place.folder_length * sizeof(wchar_t));
      memcpy(full + place.folder_length, name, (length + 2 + RANDOM_LETTERS) * sizeof(wchar_t));
      if (!kept_name(kept, full)) kept[0] = '\0';
      return file;
    }
    if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// True when the two access lists hold the same entries in the same order.
bool same_access(PACL a, PACL b) {
  ACL_SIZE_INFORMATION a_size{}, b_size{};
  if (!a || !b) return a == b;
  if (!GetAclInformation(a, &a_size, sizeof a_size, AclSizeInformation) ||
      !GetAclInformation(b, &b_size, sizeof b_size, AclSizeInformation) ||
      a_size.AceCount != b_size.AceCount)
    return false;
  for (DWORD i = 0; i < a_size.AceCount; ++i) {
    void *a_entry = nullptr, *b_entry = nullptr;
    if (!GetAce(a, i, &a_entry) || !GetAce(b, i, &b_entry)) return false;
    const WORD length = static_cast<ACE_HEADER *>(a_entry)->AceSize;
    if (length != static_cast<ACE_HEADER *>(b_entry)->AceSize ||
        memcmp(a_entry, b_entry, length) != 0)
      return false;
  }
  return true;
}

// Gives the new file the access list of the file it replaces, as it is
// (with its protection from the folder's), unless the new file has that
// list already from the folder: a record that the user made private stays
// private.
bool take_over_access(HANDLE from, HANDLE to) {
  PACL access = nullptr, fresh = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr, fresh_security = nullptr;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access,
                      nullptr, &security) != ERROR_SUCCESS)
    return false;
  bool ok = GetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &fresh,
                            nullptr, &fresh_security) == ERROR_SUCCESS &&
            same_access(access, fresh);
  // Set through the native call, which takes the list and its protection
  // as they are, with no inheritance worked out again.
  if (!ok) ok = SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, security) != 0;
  if (fresh_security) LocalFree(fresh_security);
  LocalFree(security);
  return ok;
}

// The creation time goes over too; a file system that keeps none loses
// nothing of the record.
void take_over_creation_time(HANDLE from, HANDLE to) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof basic)) return;
  FILE_BASIC_INFO change{};
  change.CreationTime = basic.CreationTime;  // the other times, 0, stay as they are
  if (!SetFileInformationByHandle(to, FileBasicInfo, &change, sizeof change)) {
    // See above.
  }
}

// Errors by which a file system says that it does not know a newer kind of
// rename or deletion; the older kind is tried then.
bool not_known(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Sets information of an open file; false, with the system's error for
// GetLastError, when the file system refuses it.
bool set_information(HANDLE file, FILE_INFORMATION_CLASS kind, void *information, ULONG size) {
  IO_STATUS_BLOCK io;
  const NTSTATUS status = NtSetInformationFile(file, &io, information, size, kind);
  if (status >= 0) return true;
  SetLastError(RtlNtStatusToDosError(status));
  return false;
}

// Gives the open file (opened with DELETE) the name `name` in the open
// folder, in place of what has that name now: a file, or a link, which is
// replaced, not followed. With POSIX semantics a reader who holds the old
// file open does not stop the replacement; without them (an older file
// system) it does.
bool rename_to(HANDLE file, HANDLE folder, const wchar_t *name, bool posix) {
  const size_t length = wcslen(name);
  alignas(FILE_RENAME_INFO) unsigned char
      buffer[sizeof(FILE_RENAME_INFO) + NAME_SIZE * sizeof(wchar_t)];
  memset(buffer, 0, sizeof buffer);
  FILE_RENAME_INFO *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer);
  if (posix)
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  else
    info->ReplaceIfExists = TRUE;
  info->RootDirectory = folder;
  info->FileNameLength = (DWORD)(length * sizeof(wchar_t));
  memcpy(info->FileName, name, length * sizeof(wchar_t));
  return set_information(file, posix ? kRenameInformationEx : kRenameInformation, info,
                         sizeof buffer);
}

bool rename_over(HANDLE file, HANDLE folder, const wchar_t *name) {
  if (rename_to(file, folder, name, true)) return true;
  return not_known(GetLastError()) && rename_to(file, folder, name, false);
}

// Deletes the open file (opened with DELETE) through its handle: its name
// goes at once where the file system can, else when the last handle closes.
bool delete_open(HANDLE file) {
  FILE_DISPOSITION_INFO_EX now{FILE_DISPOSITION_FLAG_DELETE |
                               FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  if (set_information(file, kDispositionInformationEx, &now, sizeof now)) return true;
  if (!not_known(GetLastError())) return false;
  FILE_DISPOSITION_INFO on_close{TRUE};
  return set_information(file, kDispositionInformation, &on_close, sizeof on_close);
}

// Sets the attributes of an open file (opened with FILE_WRITE_ATTRIBUTES).
bool set_attributes(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO change{};
  change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof change) != 0;
}

// A stream on a file handle, which it then owns (and closes when it cannot
// be made): text, every line end written as CR LF, or binary for reading.
FILE *stream_on(HANDLE handle, int flags, const char *mode) {
  int fd = _open_osfhandle((intptr_t)handle, flags);
  FILE *file = fd >= 0 ? _fdopen(fd, mode) : nullptr;
  if (!file) {
    if (fd >= 0)
      _close(fd);
    else
      CloseHandle(handle);
  }
  return file;
}

// Copies the finished temporary file over the target from its start, cut to
// that length and flushed: the rewrite in place where this user may write
// the target but not replace it.
bool copy_over(HANDLE from, HANDLE to) {
  LARGE_INTEGER start{};
  bool ok = SetFilePointerEx(from, start, nullptr, FILE_BEGIN) &&
            SetFilePointerEx(to, start, nullptr, FILE_BEGIN);
  char block[8192];
  for (DWORD n = 0; ok;) {
    ok = ReadFile(from, block, sizeof block, &n, nullptr) != 0;
    if (!ok || n == 0) break;
    DWORD written = 0;
    ok = WriteFile(to, block, n, &written, nullptr) != 0 && written == n;
  }
  return ok && SetEndOfFile(to) && FlushFileBuffers(to);
}

// The last part of a full name kept in UTF-8, widened.
bool last_part(wchar_t (&to)[PLATFORM_PATH_SIZE], const char *kept, const wchar_t **part) {
  if (!wide_kept_name(to, kept)) return false;
  const wchar_t *separator = wcsrchr(to, L'\\');
  *part = separator ? separator + 1 : to;
  return true;
}

// Closes the record kept open for writing and, with `folder`, the folder.
void close_kept_handles(FileReplacement *replacement, bool folder = true) {
  if (replacement->target_file != -1) CloseHandle((HANDLE)replacement->target_file);
  replacement->target_file = -1;
  if (folder && replacement->folder != -1) CloseHandle((HANDLE)replacement->folder);
  if (folder) replacement->folder = -1;
}

// The file of that name in the open folder, opened for writing, when it is
// still the file `held` (and no link): INVALID_HANDLE_VALUE otherwise.
HANDLE reopen_same(HANDLE folder, const wchar_t *name, const BY_HANDLE_FILE_INFORMATION &held) {
  DWORD error = 0;
  HANDLE file = open_at(folder, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                        FILE_NON_DIRECTORY_FILE, 0, kShareAll, &error);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION now;
  if (!GetFileInformationByHandle(file, &now) ||
      now.dwVolumeSerialNumber != held.dwVolumeSerialNumber ||
      now.nFileIndexHigh != held.nFileIndexHigh || now.nFileIndexLow != held.nFileIndexLow ||
      (now.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

// The record's folder and, for a record that may be rewritten in place, the
// record open for writing are kept in `folder` and `target_file` until the
// commit; the temporary file stays open in `file` until it has taken the
// record's name.
bool replacement_begin(FileReplacement *replacement, const char *path) {
  replacement->file = nullptr;
  replacement->in_place = replacement->target_exists = false;
  replacement->folder = replacement->target_file = -1;
  replacement->temporary[0] = '\0';
  Place place;
  if (!find_place(&place, path)) return false;
  replacement->folder = (intptr_t)place.folder;
  replacement->target_exists = place.exists;
  int error = kept_name(replacement->target, place.path) ? 0 : ENAMETOOLONG;
  // Whether this user may write the record is what opening it says: the
  // access list refuses it, and so does the read-only attribute (which a
  // privileged process would otherwise get past).
  if (error == 0 && place.exists) {
    if (place.attributes & FILE_ATTRIBUTE_READONLY)
      error = EACCES;
    else if (users_own(place)) {
      const HANDLE writable = reopen(place.entry, GENERIC_WRITE);
      replacement->target_file = (intptr_t)writable;
      if (writable == INVALID_HANDLE_VALUE)
        error = EACCES;
      else if (place.device)
        replacement->in_place = true;
    }
  }
  HANDLE temporary = INVALID_HANDLE_VALUE;
  if (error == 0 && !replacement->in_place) {
    DWORD system_error = 0;
    temporary =
        create_temporary(place, attributes_for(place), replacement->temporary, &system_error);
    if (temporary == INVALID_HANDLE_VALUE) {
      replacement->temporary[0] = '\0';
      // A folder that refuses this user a new file, and a record of the
      // user's own that the user may write: the record is rewritten in
      // place. Any other failure is a failure.
      if (replacement->target_file != -1 && system_error == ERROR_ACCESS_DENIED)
        replacement->in_place = true;
      else
        error = errno_of(system_error);
    }
  }
  if (error == 0 && replacement->in_place) {
    replacement->file = stream_on((HANDLE)replacement->target_file, _O_WRONLY | _O_TEXT, "w");
    replacement->target_file = -1;  // the stream owns it now
    if (!replacement->file) error = EIO;
  } else if (error == 0) {
    // A record of the user's own keeps its access list; another user's is
    // not taken over, so that its owner keeps no access to the new text.
    if (replacement->target_file != -1 && !take_over_access(place.entry, temporary)) error = EACCES;
    if (error == 0 && place.exists && users_own(place))
      take_over_creation_time(place.entry, temporary);
    if (error == 0) {
      replacement->file = stream_on(temporary, _O_RDWR | _O_TEXT, "w");
      if (!replacement->file) error = EIO;
    } else {
      delete_open(temporary);
      CloseHandle(temporary);
    }
    if (error != 0) replacement->temporary[0] = '\0';
  }
  place.folder = INVALID_HANDLE_VALUE;  // kept in the replacement
  close_place(&place);
  if (error == 0) return true;
  close_kept_handles(replacement);
  return fail(error);
}

// The new text reaches the disk, then takes the record's name through the
// temporary file's own handle. Where this user may write the record but not
// replace it, the record is rewritten in place instead.
bool replacement_commit(FileReplacement *replacement) {
  FILE *file = replacement->file;
  replacement->file = nullptr;
  bool ok = fflush(file) == 0 && !ferror(file);
  const HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
  ok = ok && handle != INVALID_HANDLE_VALUE;
  if (replacement->in_place) {
    // After the flush the file's position is the end of the new text. A
    // device has neither an end nor a disk.
    ok = ok && (GetFileType(handle) != FILE_TYPE_DISK ||
                (SetEndOfFile(handle) && FlushFileBuffers(handle)));
    if (fclose(file) != 0) ok = false;
    close_kept_handles(replacement);
    return ok;
  }
  ok = ok && FlushFileBuffers(handle);
  wchar_t target_name[PLATFORM_PATH_SIZE];
  const wchar_t *name = nullptr;
  ok = ok && last_part(target_name, replacement->target, &name);
  bool replaced = false;
  if (ok) {
    const HANDLE folder = (HANDLE)replacement->folder;
    HANDLE target = (HANDLE)replacement->target_file;
    replaced = rename_to(handle, folder, name, true);
    DWORD error = replaced ? 0 : GetLastError();
    if (!replaced && not_known(error)) {
      // An older file system replaces only a file that no one holds open:
      // the record is let go, and opened again to be written in place only
      // as the same file.
      BY_HANDLE_FILE_INFORMATION held{};
      const bool known =
          target != INVALID_HANDLE_VALUE && GetFileInformationByHandle(target, &held);
      close_kept_handles(replacement, false);
      target = INVALID_HANDLE_VALUE;
      replaced = rename_to(handle, folder, name, false);
      error = replaced ? 0 : GetLastError();
      if (!replaced && known && error == ERROR_ACCESS_DENIED)
        replacement->target_file = (intptr_t)(target = reopen_same(folder, name, held));
    }
    if (!replaced && target != INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED)
      ok = copy_over(handle, target);
    else if (!replaced)
      ok = false;
  }
  if (!replaced && !delete_open(handle)) {
    // Left for the folder's owner: a name no one else will take.
  }
  if (fclose(file) != 0 && !replaced) ok = false;
  close_kept_handles(replacement);
  return ok;
}

void replacement_abandon(FileReplacement *replacement) {
  if (replacement->file) {
    const HANDLE handle = (HANDLE)_get_osfhandle(_fileno(replacement->file));
    if (!replacement->in_place && handle != INVALID_HANDLE_VALUE && !delete_open(handle)) {
      // See replacement_commit.
    }
    fclose(replacement->file);
  }
  replacement->file = nullptr;
  close_kept_handles(replacement);
}

// Another user's record, or one with a second name, reads as missing: what
// it says is never taken in, and the next write replaces it.
FILE *record_open(const char *path) {
  Place place;
  if (!find_place(&place, path)) return nullptr;
  FILE *file = nullptr;
  int error = ENOENT;
  if (place.exists && place.device) {
    error = EINVAL;
  } else if (place.exists && users_own(place)) {
    const HANDLE handle = reopen(place.entry, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE)
      error = errno_of(GetLastError());
    else if (!(file = stream_on(handle, _O_RDONLY | _O_BINARY, "rb")))
      error = EIO;
  }
  close_place(&place);
  if (!file) errno = error;
  return file;
}

// The read-only attribute would keep the file: it is taken off first, and
// put back when the file stays all the same. A record of another user that
// cannot be removed would be neither written nor replaced later: that is a
// failure now.
bool record_remove(const char *path) {
  Place place;
  if (!find_place(&place, path)) return errno == ENOENT;
  bool removed = !place.exists || place.device;
  if (!removed) {
    HANDLE handle = reopen(place.entry, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) handle = reopen(place.entry, DELETE);
    if (handle != INVALID_HANDLE_VALUE) {
      const bool read_only = (place.attributes & FILE_ATTRIBUTE_READONLY) != 0;
      const bool cleared =
          read_only && set_attributes(handle, place.attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
      removed = (!read_only || cleared) && delete_open(handle);
      if (cleared && !removed && !set_attributes(handle, place.attributes)) {
        // Nothing more can be done for it.
      }
      CloseHandle(handle);
    }
  }
  const bool ok = removed || place.trusted;
  close_place(&place);
  return ok || fail(EACCES);
}

// The file `name` of the current folder takes the name `kept` there. It is
// found as a record is; a link or a junction at `name` is not followed (the
// name must lead to a file of this folder itself), and only a file on a disk
// that is the user's own, with one name, is renamed, through its handle. A
// link at `kept` is replaced, not followed.
bool record_keep(const char *name, const char *kept) {
  if (strpbrk(name, "/\\:") || strpbrk(kept, "/\\:")) return fail(EINVAL);
  wchar_t given[PLATFORM_PATH_SIZE], full[PLATFORM_PATH_SIZE], to[PLATFORM_PATH_SIZE];
  if (!wide_name(given, name) || !full_name(full, given) || !wide_name(to, kept) ||
      wcslen(to) >= NAME_SIZE)
    return fail(ENAMETOOLONG);
  Place place;
  if (!find_place(&place, name)) return false;
  bool kept_now = false;
  int error = ENOENT;
  if (place.exists) {
    error = EACCES;
    if (!place.device && users_own(place) && wcscmp(place.path, full) == 0) {
      HANDLE handle = reopen(place.entry, DELETE);
      if (handle != INVALID_HANDLE_VALUE) {
        kept_now = rename_over(handle, place.folder, to);
        if (!kept_now) error = errno_of(GetLastError());
        CloseHandle(handle);
      }
    }
  }
  close_place(&place);
  return kept_now || fail(error);
}

// An output that exists is emptied through the entry that was judged, when
// it may be written in place; another user's file, or one with a second
// name, is replaced by a new file of the user's own. A name of the device
// namespace (NUL, CON, \\.\pipe\...) is no file in a folder and is opened
// as it is given.
FILE *output_open(const char *path) {
  wchar_t given[PLATFORM_PATH_SIZE], full[PLATFORM_PATH_SIZE];
  if (!wide_name(given, path)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  if (full_name(full, given) && wcsncmp(full, L"\\\\.\\", 4) == 0) return _wfopen(given, L"w");
  for (int look = 0; look < OUTPUT_LOOKS; ++look) {
    Place place;
    if (!find_place(&place, path)) return nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    if (!place.exists) {
      handle = open_at(place.folder, place.name, GENERIC_WRITE, FILE_CREATE,
                       FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_NORMAL, kShareAll, &error);
    } else if (users_own(place)) {
      handle = reopen(place.entry, GENERIC_WRITE);
      if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
      } else if (!place.device && !SetEndOfFile(handle)) {
        error = GetLastError();
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
      }
    } else {
      // The judged entry is let go first: an older file system replaces
      // only a file that no one holds open.
      CloseHandle(place.entry);
      place.entry = INVALID_HANDLE_VALUE;
      char kept[PLATFORM_PATH_SIZE];
      handle = create_temporary(place, FILE_ATTRIBUTE_NORMAL, kept, &error);
      if (handle != INVALID_HANDLE_VALUE && !rename_over(handle, place.folder, place.name)) {
        error = GetLastError();
        if (!delete_open(handle)) {
          // See replacement_commit.
        }
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
      }
    }
    const bool existed = place.exists;
    close_place(&place);
    if (handle != INVALID_HANDLE_VALUE) {
      FILE *file = stream_on(handle, _O_WRONLY | _O_TEXT, "w");
      if (!file) errno = EIO;
      return file;
    }
    errno = errno_of(error);
    // A name that was free when it was looked at and is taken now is looked
    // at again: what took it is judged as any entry is.
    if (existed || errno != EEXIST) return nullptr;
  }
  return nullptr;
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

// Only a file on a disk is flushed; the console or NUL has nothing to flush.
// A stream with no handle, or a flush the disk refuses, is a failure.
bool file_to_disk(FILE *file) {
  if (fflush(file) != 0 || ferror(file)) return false;
  const HANDLE handle = (HANDLE)_get_osfhandle(_fileno(file));
  if (handle == INVALID_HANDLE_VALUE) return false;
  return GetFileType(handle) != FILE_TYPE_DISK || FlushFileBuffers(handle) != 0;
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
