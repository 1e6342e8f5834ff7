// dorv-check's system part on POSIX systems.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_system.h"

extern char **environ;

namespace {

// The folder of the running program, with its last '/' ("" when unknown:
// the PATH then finds the programs).
void own_folder(char *folder, size_t size) {
  folder[0] = '\0';
  if (size < 2) return;
  const ssize_t n = readlink("/proc/self/exe", folder, size - 1);
  if (n <= 0) return;
  folder[n] = '\0';
  char *slash = strrchr(folder, '/');
  if (slash)
    slash[1] = '\0';
  else
    folder[0] = '\0';
}

// Starts a program and waits for it: its exit status, -1 when it could not
// be started or did not exit.
int spawn_and_wait(const char *path, bool search, const char *const *args) {
  fflush(nullptr);  // what this process printed comes before the program's own output
  pid_t pid;
  char *const *argv = const_cast<char *const *>(args);
  const int error = search ? posix_spawnp(&pid, path, nullptr, nullptr, argv, environ)
                           : posix_spawn(&pid, path, nullptr, nullptr, argv, environ);
  if (error != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void console_start(void) {}

bool enter_check_folder(char *, size_t, char *, size_t) {
  return true;
}

int run_program(const char *const *args) {
  char beside[4096];
  own_folder(beside, sizeof beside);
  if (beside[0] != '\0' && strlen(beside) + strlen(args[0]) < sizeof beside) {
    strcat(beside, args[0]);
    if (access(beside, X_OK) == 0) return spawn_and_wait(beside, false, args);
  }
  return spawn_and_wait(args[0], true, args);
}

bool read_typed_line(char *line, size_t size) {
  if (!fgets(line, (int)size, stdin)) return false;
  line[strcspn(line, "\r\n")] = '\0';
  return true;
}

// A desktop session names its display; a console or a remote shell has none,
// and xdg-open would then start a text browser in the terminal or fail.
bool open_page(const char *page) {
  const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(wayland && *wayland)) return false;
  const char *args[] = {"xdg-open", page, nullptr};
  return spawn_and_wait("xdg-open", true, args) == 0;
}

void full_name(const char *name, char *full, size_t size) {
  char folder[4096];
  if (!getcwd(folder, sizeof folder) || snprintf(full, size, "%s/%s", folder, name) >= (int)size)
    snprintf(full, size, "%s", name);
}
