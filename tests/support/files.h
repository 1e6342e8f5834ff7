// File helpers shared by the tests and the fuzz targets.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The names in a directory, without "." and ".."; none when it cannot be read.
std::vector<std::string> directory_entries(const std::string &path);

// Runs body in a child process and returns its exit status (-1 if it did
// not exit normally).
int in_child(const std::function<int()> &body);
