/*
 * Takes the folder from APPDATA; an empty value counts as none.
 */
#include "common/environment.hpp"
#include "profiles/config_folder.hpp"

namespace skarvell {

std::optional<std::string> userConfigFolder() {
  std::string dir = environmentText("APPDATA");
  if (dir.empty()) return std::nullopt;
  return dir;
}

}  // namespace skarvell
