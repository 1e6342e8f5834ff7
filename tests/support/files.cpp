/*
 * Lists a directory and runs a function in a forked child, whose crash doesn't end the caller.
 */
#include "files.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

std::vector<std::string> directory_entries(const std::string &path) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(path.c_str())) {
    while (dirent *entry = readdir(dir))
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

int in_child(const std::function<int()> &body) {
  fflush(nullptr);
  pid_t pid = fork();
  // _exit skips the exit handlers copied from the parent. Only the low eight bits of the result
  // get through, so 256 reads as 0.
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
