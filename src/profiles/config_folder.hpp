#pragma once
#include "common/paths.hpp"
// The user's per-user configuration folder and path joining.
#include <optional>
#include <string>
#include <string_view>

namespace skarvell {

// Windows: the roaming application-data folder (%APPDATA%). Elsewhere:
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
// Nothing when the environment names none.
std::optional<std::string> userConfigFolder();


}  // namespace skarvell
