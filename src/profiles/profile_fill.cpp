/*
 * Turns a saved profile into the form's texts, its protocol item and its updated memory. The
 * protocol table decides both the item and which remembered host is replaced.
 */
#include "profiles/profile_fill.hpp"

#include "protocols/protocols.hpp"

namespace skarvell {

int protocolIndexOf(std::string_view protocol) {
  const ProtocolRow* row = findProtocol(protocol);
  return row != nullptr ? protocolIndex(row->id) : -1;
}

std::optional<ProfileFill> fillForProfile(const std::vector<savedProfile>& list, int index,
                                          FormMemory memory) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
  const savedProfile& p = list[static_cast<std::size_t>(index)];
  ProfileFill fill;
  fill.protocolIndex = protocolIndexOf(p.Protocol);
  fill.alias = p.Name;
  fill.host = p.Host;
  fill.port = std::to_string(p.Port);
  fill.user = p.User;
  fill.memory = std::move(memory);
  fill.memory.lastProtocol = p.Protocol;
  // The other remembered host keeps its value. An unknown protocol is no local line, so its host
  // counts as a network host.
  if (isLocalLine(p.Protocol)) fill.memory.lastComPort = p.Host;
  else fill.memory.lastNetworkHost = p.Host;
  return fill;
}

}  // namespace skarvell
