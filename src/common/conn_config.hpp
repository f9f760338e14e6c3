#pragma once
#include <cstdint>
#include <string>

namespace skarvell {

// The settings of one connection, as the connection form and the pane fill them.
struct ConnConfig {
  std::string Protocol;  // "SSH", "Telnet", "FTP" or "Console", compared exactly
  std::string Host;      // host name or address, or the COM port for "Console"
  std::int64_t Port = 0; // TCP port, or the baud rate for "Console"
  std::string User;
  std::string Password;  // FTP only; never stored
  int Cols = 0;          // pane size in character cells (SSH and Telnet)
  int Rows = 0;
};

}  // namespace skarvell
