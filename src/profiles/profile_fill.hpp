#pragma once
// What a click on a saved host puts into the connection form.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/saved_profile.hpp"

namespace skarvell {

// The connection form's memory of protocol and host texts.
struct FormMemory {
  std::string lastProtocol;
  std::string lastNetworkHost;
  std::string lastComPort;
};

struct ProfileFill {
  int protocolIndex = -1;  // item of the protocol choice to select; -1 leaves it as it is
  std::string alias;       // nickname field
  std::string host;
  std::string port;        // the stored port in decimal
  std::string user;        // (the password field is always emptied)
  FormMemory memory;       // the form's memory afterwards
};

// Item of the protocol choice for a protocol name: 0 "SSH", 1 "Telnet",
// 2 "FTP", 3 "Console" (compared exactly); -1 for any other text.
int protocolIndexOf(std::string_view protocol);

// The fill for the profile at index, or nothing when index is outside the
// list. The memory takes the profile's protocol as stored, and its host
// becomes the remembered COM port for "Console", else the network host.
std::optional<ProfileFill> fillForProfile(const std::vector<savedProfile>& list, int index,
                                          FormMemory memory);

}  // namespace skarvell
