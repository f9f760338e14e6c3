#include "common/paths.hpp"

namespace skarvell {

std::string joinPath(std::string_view folder, std::string_view name) {
#ifdef _WIN32
  constexpr char separator = '\\';
#else
  constexpr char separator = '/';
#endif
  std::string out(folder);
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += separator;
  out += name;
  return out;
}

}  // namespace skarvell
