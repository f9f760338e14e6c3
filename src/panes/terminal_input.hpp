#pragma once
// Where the keys typed into a pane go: the FTP line editor in an FTP pane,
// the pane's input queue in every other.
#include <memory>
#include <string_view>

#include "panes/terminal_tab.hpp"

namespace skarvell {

inline constexpr std::string_view inputQueueFullNotice =
    "[Input queue full; remote terminal is not reading]";

// User-interface thread; never waits.
void onTerminalKeys(const std::shared_ptr<terminalTab>& tab, std::string_view text);

}  // namespace skarvell
