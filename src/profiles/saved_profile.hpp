#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace skarvell {

// One saved host. The password is never part of it.
struct savedProfile {
  std::string Name;      // nickname; may be empty
  std::string Protocol;  // "SSH", "Telnet", "FTP" or "Console"
  std::string Host;      // host, address or COM port
  std::int64_t Port = 0; // TCP port or baud rate
  std::string User;

  friend bool operator==(const savedProfile&, const savedProfile&) = default;
};

// The most saved hosts the program keeps.
inline constexpr std::size_t maxProfiles = 500;

}  // namespace skarvell
