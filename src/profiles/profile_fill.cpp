#include "profiles/profile_fill.hpp"

namespace skarvell {

int protocolIndexOf(std::string_view protocol) {
  static constexpr std::string_view names[] = {"SSH", "Telnet", "FTP", "Console"};
  for (int i = 0; i < 4; ++i)
    if (protocol == names[i]) return i;
  return -1;
}

std::optional<profileFill> fillForProfile(const std::vector<savedProfile>& list, int index,
                                          formMemory memory) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
  const savedProfile& p = list[static_cast<std::size_t>(index)];
  profileFill fill;
  fill.protocolIndex = protocolIndexOf(p.Protocol);
  fill.alias = p.Name;
  fill.host = p.Host;
  fill.port = std::to_string(p.Port);
  fill.user = p.User;
  fill.memory = std::move(memory);
  fill.memory.lastProtocol = p.Protocol;
  if (p.Protocol == "Console") fill.memory.lastComPort = p.Host;
  else fill.memory.lastNetworkHost = p.Host;
  return fill;
}

}  // namespace skarvell
