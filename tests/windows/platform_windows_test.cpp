// Checks of the Windows platform unit that wine cannot show through the
// programs: how a link's text takes the place of its part of a name (wine
// makes no links), the roots of full names, and the temporary files of a
// rewrite. Built into the cross-build, which has no GoogleTest, and run
// under its emulator; the unit is built into this program so that its own
// helpers can be reached.
#include "platform/platform_windows.cpp"

#include <cstdio>
#include <string>

namespace {

int passed = 0, failed = 0;

void check(bool ok, const char *what, const std::wstring &detail = L"") {
  if (ok) {
    ++passed;
    return;
  }
  ++failed;
  printf("FAILED: %s %ls\n", what, detail.c_str());
}

void roots() {
  const struct {
    const wchar_t *path;
    size_t root;
  } cases[] = {
      {L"C:\\a\\b", 3},
      {L"\\\\?\\C:\\a", 7},
      {L"\\\\server\\share\\a", 15},
      {L"\\\\?\\UNC\\server\\share\\a", 21},
      {L"\\\\?\\Volume{1234}\\a", 17},
      {L"\\\\server\\share", 0},  // the share itself is no folder to open
      {L"\\\\.\\NUL", 0},
      {L"\\\\.\\pipe\\x", 0},
      {L"\\\\?\\GLOBALROOT\\Device\\x", 0},
      {L"relative\\a", 0},
  };
  for (const auto &c : cases) check(root_length(c.path) == c.root, "root_length", c.path);
}

void link_texts() {
  const wchar_t *const kInside = L"C:\\work\\link\\rest.txt";
  const struct {
    const wchar_t *path, *text;
    bool relative;
    const wchar_t *result;  // nullptr: refused
  } cases[] = {
      {kInside, L"other", true, L"C:\\work\\other\\rest.txt"},
      {kInside, L"..\\up\\x", true, L"C:\\up\\x\\rest.txt"},
      {kInside, L"\\top\\x", true, L"C:\\top\\x\\rest.txt"},
      {kInside, L"\\??\\D:\\t", false, L"D:\\t\\rest.txt"},
      {kInside, L"\\??\\UNC\\server\\share\\t", false, L"\\\\server\\share\\t\\rest.txt"},
      {kInside, L"\\??\\Volume{1234}\\t", false, L"\\\\?\\Volume{1234}\\t\\rest.txt"},
      {L"\\\\server\\share\\link\\r", L"\\x", true, L"\\\\server\\share\\x\\r"},
      {L"C:\\work\\link", L"\\??\\D:\\t", false, L"D:\\t"},
      {kInside, L"\\Device\\HarddiskVolume1\\t", false, nullptr},
      {kInside, L"", true, nullptr},
  };
  for (const auto &c : cases) {
    wchar_t path[PLATFORM_PATH_SIZE];
    wcscpy(path, c.path);
    const size_t at = wcsstr(path, L"link") - path;
    const bool ok = put_link_text(path, at, at + 4, c.text, c.relative);
    check(c.result ? ok && wcscmp(path, c.result) == 0 : !ok, "put_link_text",
          std::wstring(c.text) + L" -> " + (ok ? path : L"refused"));
  }
  // A text that with the rest of the name does not fit.
  wchar_t path[PLATFORM_PATH_SIZE];
  wcscpy(path, kInside);
  const std::wstring long_text(PLATFORM_PATH_SIZE - 12, L'x');
  check(!put_link_text(path, 8, 12, long_text.c_str(), true) && errno == ENAMETOOLONG,
        "put_link_text", L"a text too long");
}

// Two rewrites of one record at once: each has a temporary file of its own
// random name, held open (no one else may delete it) until it has taken the
// record's name or been abandoned; nothing else is left.
void temporary_files(const std::string &folder) {
  const std::string record = folder + "record.INF";
  FileReplacement first, second;
  const bool begun =
      replacement_begin(&first, record.c_str()) && replacement_begin(&second, record.c_str());
  check(begun, "replacement_begin");
  if (!begun) return;
  const std::string prefix = record + ".";
  for (const FileReplacement *r : {&first, &second}) {
    const std::string name = r->temporary;
    const bool random = name.size() == prefix.size() + RANDOM_LETTERS &&
                        name.compare(0, prefix.size(), prefix) == 0 &&
                        name.find_first_not_of(
                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV"
                            "WXYZ0123456789",
                            prefix.size()) == std::string::npos;
    wchar_t wide[PLATFORM_PATH_SIZE];
    wide_kept_name(wide, r->temporary);
    check(random, "a temporary name of 12 random letters", wide);
    check(!DeleteFileW(wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES,
          "the temporary file held open", wide);
  }
  check(strcmp(first.temporary, second.temporary) != 0, "two temporary names");
  fputs("first\n", first.file);
  check(replacement_commit(&first), "replacement_commit");
  replacement_abandon(&second);
  FILE *file = record_open(record.c_str());
  char text[16] = "";
  check(file && fgets(text, sizeof text, file) && strcmp(text, "first\r\n") == 0, "the record");
  if (file) fclose(file);
  int names = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
    names += found.cFileName[0] != '.';
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  check(names == 1, "only the record is left");
  check(record_remove(record.c_str()), "record_remove");
}

}  // namespace

int main() {
  roots();
  link_texts();
  char temp[MAX_PATH];
  const DWORD n = GetTempPathA(sizeof temp, temp);
  std::string folder =
      std::string(temp, n) + "dorv-platform-" + std::to_string(GetCurrentProcessId());
  if (n == 0 || n >= sizeof temp || !CreateDirectoryA(folder.c_str(), nullptr)) {
    printf("FAILED: no folder of its own in %s\n", temp);
    return 1;
  }
  temporary_files(folder + "\\");
  RemoveDirectoryA(folder.c_str());
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
