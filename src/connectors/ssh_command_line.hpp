#pragma once
// The OpenSSH client's path and command line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skarvell {

// The client under the Windows folder: <windir>\System32\OpenSSH\ssh.exe.
std::string sshClientPath(std::string_view windir);

// The client's arguments for one session, in order: -tt, the connect time-out
// and keep-alive options, the port and user@host.
std::vector<std::string> sshArguments(std::string_view user, std::string_view host,
                                      std::int64_t port);

// One argument quoted so that the Windows C runtime (and CommandLineToArgvW)
// reads it back unchanged: an empty argument becomes "", one holding a blank
// or a tab is wrapped in double quotes, a double quote inside is preceded by
// a backslash, and the backslashes right before a double quote or before the
// closing quote are doubled. Anything else is left as it is.
std::string quoteWindowsArgument(std::string_view arg);

// The program's path and its arguments as one command line, each quoted.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace skarvell
