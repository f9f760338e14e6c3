#pragma once
// The OpenSSH client's path and arguments; common/windows_command_line.hpp
// joins them into its command line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/windows_command_line.hpp"

namespace skarvell {

// The client under the Windows folder: <windir>\System32\OpenSSH\ssh.exe.
std::string sshClientPath(std::string_view windir);

// The client's arguments for one session, in order: -tt, the connect time-out
// and keep-alive options, the port and user@host.
std::vector<std::string> sshArguments(std::string_view user, std::string_view host,
                                      std::int64_t port);

}  // namespace skarvell
