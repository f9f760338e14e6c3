#include "common/paths.hpp"

namespace skarvell {

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += pathSeparator;
  out += name;
  return out;
}

}  // namespace skarvell
