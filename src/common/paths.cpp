/*
 * Joins and splits paths as plain text, never asking the file system.
 */
#include "common/paths.hpp"

namespace skarvell {

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += pathSeparator;
  out += name;
  return out;
}

std::string parentFolder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isPathSeparator(path[end - 1])) --end;  // drop the last name
  if (end == 0) return {};
  // A root keeps its one separator: "/usr" gives "/", while "a//b" gives "a".
  std::size_t keep = end;
  while (keep > 1 && isPathSeparator(path[keep - 1])) --keep;  // drop its separators
  return path.substr(0, keep);
}

}  // namespace skarvell
