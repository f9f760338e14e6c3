/*
 * Builds the client's path and arguments as text only; whether the client exists is left to the
 * caller.
 */
#include "connectors/ssh_command_line.hpp"

namespace skarvell {

std::string sshClientPath(std::string_view windir) {
  std::string path(windir);
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (!path.empty()) path += '\\';
  return path + "System32\\OpenSSH\\ssh.exe";
}

std::vector<std::string> sshArguments(std::string_view user, std::string_view host,
                                      std::int64_t port) {
  std::string destination(user);
  destination += '@';
  destination += host;
  return {"-tt", "-o", "ConnectTimeout=15", "-o", "ServerAliveInterval=30",
          "-p",  std::to_string(port), std::move(destination)};
}

}  // namespace skarvell
