/*
 * Reduces a path to its last name by trimming a view and copying only what is left.
 */
#include "ftp/ftp_paths.hpp"

namespace skarvell {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string lastPathElement(std::string_view path) {
  // "C:\dir\a.txt\" loses "C:", then the end separator, and gives "a.txt".
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  const std::size_t sep = path.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}


}  // namespace skarvell
