// File helpers shared by the tests and the fuzz targets.
#pragma once

#include <string>
#include <vector>

// The names in a directory, without "." and ".."; none when it cannot be read.
std::vector<std::string> directory_entries(const std::string &path);
