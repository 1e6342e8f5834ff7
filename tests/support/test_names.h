// Names for the cases of parameterised tests, made from the text of a case
// (its switches, its value) so that a listing of the tests reads as words.
#pragma once

#include <cctype>
#include <string>

// Letters and digits are kept, '.' and '/' spelled out, every other
// character becomes '_'; an empty text is "None".
inline std::string test_name_of(const std::string &text) {
  std::string name;
  for (unsigned char c : text) {
    if (isalnum(c))
      name += (char)c;
    else if (c == '.')
      name += "Dot";
    else if (c == '/')
      name += "Slash";
    else
      name += '_';
  }
  return name.empty() ? "None" : name;
}
