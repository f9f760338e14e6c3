/*
 * Decides which panes get typed text and passes it to onTerminalKeys for each of them. The member
 * list is filled by switchOn and changed by setTakesPart, while receivers skips closed or vanished
 * panes at each reading, so closing a pane needs no call here. The list is also the on/off state:
 * without an open member, typing to all is off.
 */
#include "panes/type_to_all.hpp"

#include <algorithm>

#include "panes/terminal_input.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

bool same(const std::weak_ptr<terminalTab>& member, const terminalTab& pane) {
  // An expired member locks to null, which equals no pane's address.
  return member.lock().get() == &pane;
}

}  // namespace

bool canTypeToAll(const terminalTab& pane) {
  if (pane.closed.load()) return false;
  const ProtocolRow* row = findProtocol(pane.proto);
  return row != nullptr && !row->editsLines;
}

void TypeToAll::switchOn(const Panes& panes) {
  members.clear();
  for (const auto& pane : panes)
    if (pane && canTypeToAll(*pane)) members.push_back(pane);
}

bool TypeToAll::takesPart(const terminalTab& pane) const {
  if (pane.closed.load()) return false;
  return std::any_of(members.begin(), members.end(), [&](const auto& m) { return same(m, pane); });
}

void TypeToAll::setTakesPart(const std::shared_ptr<terminalTab>& pane, bool part) {
  if (!pane) return;
  // Closed panes go first: a round whose panes all closed has ended, and no
  // pane may join it.
  std::erase_if(members, [&](const auto& m) {
    const auto held = m.lock();
    // Removing the pane itself as well keeps it from being listed twice and getting each key
    // twice.
    return !held || held->closed.load() || held == pane;
  });
  if (part && !members.empty() && canTypeToAll(*pane)) members.push_back(pane);
}

TypeToAll::Panes TypeToAll::receivers() const {
  Panes open;
  for (const auto& member : members)
    if (auto pane = member.lock(); pane && !pane->closed.load()) open.push_back(std::move(pane));
  return open;
}

TypeToAll::Panes TypeToAll::targetsFor(const std::shared_ptr<terminalTab>& source) const {
  if (!source) return {};
  if (!takesPart(*source)) return {source};
  return receivers();
}

void onTypedKeys(const TypeToAll& typing, const std::shared_ptr<terminalTab>& source,
                 std::string_view text) {
  // The loop runs over a separate list of owning pointers, so a change to the members meanwhile
  // neither disturbs it nor frees a pane in use.
  for (const auto& pane : typing.targetsFor(source)) onTerminalKeys(pane, text);
}

std::string typingToAllStatus(std::size_t receivers) {
  return "Typing to " + std::to_string(receivers) + (receivers == 1 ? " pane" : " panes") +
         " (Ctrl+Shift+B stops)";
}

std::string paneHeaderText(const std::string& title, bool selected, bool receiving) {
  return std::string(selected ? "\u25B6 " : "") + (receiving ? "[ALL] " : "") + title;
}

}  // namespace skarvell
