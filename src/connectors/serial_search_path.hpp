#pragma once
// Finding a system command on the executable search path (PATH) without ever
// taking it from the current folder: only absolute entries are searched, so
// an empty entry, "." or any other relative entry, which would resolve
// against the folder the program was started from, is skipped.
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace skarvell {

// True for C:\..., C:/... and \\server\share\... (and \\?\ forms); false for
// C:, C:dir, \dir and relative paths.
template <class Char>
bool isAbsoluteWindowsPath(std::basic_string_view<Char> path) {
  const auto slash = [](Char c) { return c == Char('\\') || c == Char('/'); };
  if (path.size() >= 2 && slash(path[0]) && slash(path[1])) return true;
  const auto letter = [](Char c) {
    return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
  };
  return path.size() >= 3 && letter(path[0]) && path[1] == Char(':') && slash(path[2]);
}

// The folders of a PATH value that may be searched: entries are split at ';'
// outside double quotes, the quotes are removed, and empty or relative
// entries are dropped.
template <class Char>
std::vector<std::basic_string<Char>> absoluteSearchFolders(std::basic_string_view<Char> path) {
  std::vector<std::basic_string<Char>> folders;
  std::basic_string<Char> entry;
  bool quoted = false;
  const auto finish = [&] {
    if (isAbsoluteWindowsPath(std::basic_string_view<Char>(entry))) folders.push_back(entry);
    entry.clear();
  };
  for (Char c : path) {
    if (c == Char('"')) quoted = !quoted;
    else if (c == Char(';') && !quoted) finish();
    else entry.push_back(c);
  }
  finish();
  return folders;
}

}  // namespace skarvell
