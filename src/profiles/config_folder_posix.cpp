#include "common/environment.hpp"
#include "profiles/config_folder.hpp"

namespace skarvell {

std::optional<std::string> userConfigFolder() {
  // Relative paths in XDG_CONFIG_HOME are to be ignored.
  const std::string xdg = environmentText("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  const std::string home = environmentText("HOME");
  if (home.empty()) return std::nullopt;
  return joinPath(home, ".config");
}

}  // namespace skarvell
