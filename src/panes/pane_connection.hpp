#pragma once
// A new pane with its engine: what the engine reports goes to the pane's output.
#include <memory>
#include <string>

#include "common/conn_config.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

// The engine holds the pane weakly, so the pane and its engine do not keep
// each other alive. Nothing is connected yet.
std::shared_ptr<terminalTab> makePane(const ConnConfig& settings, std::string title);

}  // namespace skarvell
