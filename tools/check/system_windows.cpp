// dorv-check's system part on Windows. The process's code page is UTF-8
// (the programs' manifest), so its narrow names are UTF-8 and are widened
// for the system calls.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "check_system.h"

namespace {

enum { WIDE_SIZE = 32768, NAME_SIZE = 4096 };

bool widened(wchar_t *to, size_t size, const char *from) {
  return MultiByteToWideChar(CP_UTF8, 0, from, -1, to, (int)size) != 0;
}

bool narrowed(char *to, size_t size, const wchar_t *from) {
  return WideCharToMultiByte(CP_UTF8, 0, from, -1, to, (int)size, nullptr, nullptr) != 0;
}

// The folder of dorv-check.exe, with its last '\\'.
bool own_folder(wchar_t (&folder)[NAME_SIZE]) {
  const DWORD n = GetModuleFileNameW(nullptr, folder, NAME_SIZE);
  if (n == 0 || n >= NAME_SIZE) return false;
  wchar_t *slash = wcsrchr(folder, L'\\');
  if (!slash) return false;
  slash[1] = L'\0';
  return true;
}

// Appends one argument to a command line as the C runtime's parser reads it
// back (CommandLineToArgvW): quoted where it holds a blank or a quote, a
// quote set off by backslashes, and backslashes doubled before a quote.
bool append_argument(wchar_t *line, size_t size, size_t *used, const wchar_t *argument) {
  auto put = [&](wchar_t c) {
    if (*used + 1 >= size) return false;
    line[(*used)++] = c;
    line[*used] = L'\0';
    return true;
  };
  if (*used > 0 && !put(L' ')) return false;
  if (argument[0] != L'\0' && !wcspbrk(argument, L" \t\"")) {
    for (const wchar_t *c = argument; *c; ++c)
      if (!put(*c)) return false;
    return true;
  }
  if (!put(L'"')) return false;
  size_t backslashes = 0;
  for (const wchar_t *c = argument;; ++c) {
    if (*c == L'\\') {
      ++backslashes;
      continue;
    }
    const size_t times = *c == L'"' || *c == L'\0' ? backslashes * 2 : backslashes;
    for (size_t i = 0; i < times; ++i)
      if (!put(L'\\')) return false;
    backslashes = 0;
    if (*c == L'\0') break;
    if (*c == L'"' && !put(L'\\')) return false;
    if (!put(*c)) return false;
  }
  return put(L'"');
}

}  // namespace

void console_start(void) {
  SetConsoleOutputCP(CP_UTF8);
}

bool enter_check_folder(char *data_file, size_t size, char *message, size_t message_size) {
  static wchar_t given[WIDE_SIZE], full[WIDE_SIZE];
  wchar_t folder[NAME_SIZE];
  if (data_file[0] != '\0') {
    const DWORD n = widened(given, WIDE_SIZE, data_file)
                        ? GetFullPathNameW(given, WIDE_SIZE, full, nullptr)
                        : 0;
    if (n == 0 || n >= WIDE_SIZE || !narrowed(data_file, size, full)) {
      snprintf(message, message_size, "%s: the name is too long", data_file);
      return false;
    }
  }
  if (!own_folder(folder) || !SetCurrentDirectoryW(folder)) {
    snprintf(message, message_size, "cannot enter the folder of dorv-check.exe");
    return false;
  }
  return true;
}

int run_program(const char *const *args) {
  static wchar_t line[WIDE_SIZE], argument[WIDE_SIZE];
  wchar_t program[NAME_SIZE], name[NAME_SIZE];
  if (!own_folder(program) || !widened(name, NAME_SIZE, args[0]) ||
      wcslen(program) + wcslen(name) + 5 > NAME_SIZE)
    return -1;
  wcscat(program, name);
  wcscat(program, L".exe");
  size_t used = 0;
  line[0] = L'\0';
  for (const char *const *a = args; *a; ++a)
    if (!widened(argument, WIDE_SIZE, *a) || !append_argument(line, WIDE_SIZE, &used, argument))
      return -1;
  fflush(nullptr);  // what this process printed comes before the program's own output
  STARTUPINFOW startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  if (!CreateProcessW(program, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    return -1;
  CloseHandle(process.hThread);
  DWORD status = 0;
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return ended ? (int)status : -1;
}

// A console gives its text as UTF-16, whatever its code page; a file or a
// pipe as the bytes it holds (UTF-8).
bool read_typed_line(char *line, size_t size) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) {
    static wchar_t typed[NAME_SIZE];
    DWORD n = 0;
    if (!ReadConsoleW(in, typed, NAME_SIZE - 1, &n, nullptr) || n == 0) return false;
    typed[n] = L'\0';
    typed[wcscspn(typed, L"\r\n")] = L'\0';
    return narrowed(line, size, typed);
  }
  if (!fgets(line, (int)size, stdin)) return false;
  line[strcspn(line, "\r\n")] = '\0';
  return true;
}

bool open_page(const char *page) {
  wchar_t name[NAME_SIZE];
  if (!widened(name, NAME_SIZE, page)) return false;
  fflush(nullptr);
  return (INT_PTR)ShellExecuteW(nullptr, L"open", name, nullptr, nullptr, SW_SHOWNORMAL) > 32;
}

void full_name(const char *name, char *full, size_t size) {
  wchar_t given[NAME_SIZE], whole[NAME_SIZE];
  const DWORD n =
      widened(given, NAME_SIZE, name) ? GetFullPathNameW(given, NAME_SIZE, whole, nullptr) : 0;
  if (n == 0 || n >= NAME_SIZE || !narrowed(full, size, whole)) snprintf(full, size, "%s", name);
}
