#pragma once
// The user's per-user configuration folder and path joining.
#include <optional>
#include <string>
#include <string_view>

namespace skarvell {

// Windows: the roaming application-data folder (%APPDATA%). Elsewhere:
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
// Nothing when the environment names none.
std::optional<std::string> userConfigFolder();

// folder + the platform's separator + name (no doubled separator).
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace skarvell
