#pragma once
// Typing to all panes: while it is on, the keys and pastes typed in a pane
// that takes part go to every pane that takes part, each through its own
// input queue (so a pane that stopped reading refuses only its own keys).
//
// Who takes part, so that no pane ever receives by surprise:
// - switching on starts afresh from every open pane whose keys go out as
//   typed (Telnet, SSH, serial); a pane that edits lines (FTP) never takes part;
// - a pane opened while it is on does not take part until added;
// - a pane taken out, or closed, stops receiving at once; when no pane takes
//   part any more, typing to all is off, and the next switch-on starts afresh;
// - keys typed in a pane that does not take part go to that pane alone.
// User-interface thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panes/terminal_tab.hpp"

namespace skarvell {

// Open, and its keys go out as typed.
bool canTypeToAll(const terminalTab& pane);

class TypeToAll {
public:
  using Panes = std::vector<std::shared_ptr<terminalTab>>;

  // On while at least one open pane takes part.
  bool on() const { return !receivers().empty(); }
  // Every pane of `panes` that can take part does; stays off when none can.
  void switchOn(const Panes& panes);
  void switchOff() { members.clear(); }

  bool takesPart(const terminalTab& pane) const;
  // Puts a pane that can take part in, or takes a pane out; only while on.
  void setTakesPart(const std::shared_ptr<terminalTab>& pane, bool part);

  // The open panes that take part, in the order they joined.
  Panes receivers() const;
  // The panes that get the keys typed in `source`.
  Panes targetsFor(const std::shared_ptr<terminalTab>& source) const;

private:
  // Weak, so that a closed pane is never kept, nor mistaken for a later
  // pane made at the same address.
  std::vector<std::weak_ptr<terminalTab>> members;
};

// Keys typed in `source`, to every pane that gets them (onTerminalKeys each).
void onTypedKeys(const TypeToAll& typing, const std::shared_ptr<terminalTab>& source,
                 std::string_view text);

// The status line while on, e.g. "Typing to 3 panes (Ctrl+Shift+B stops)".
std::string typingToAllStatus(std::size_t receivers);

// A pane header's text: "▶ " for the selected pane, then "[ALL] " while the
// pane takes part, then the title.
std::string paneHeaderText(const std::string& title, bool selected, bool receiving);

}  // namespace skarvell
