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

std::string quoteWindowsArgument(std::string_view arg) {
  if (arg.empty()) return "\"\"";
  const bool wrap = arg.find_first_of(" \t") != std::string_view::npos;
  if (!wrap && arg.find('"') == std::string_view::npos) return std::string(arg);

  std::string out;
  out.reserve(arg.size() + 8);
  if (wrap) out += '"';
  std::size_t slashes = 0;  // backslashes seen right before the current byte
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
    } else if (c == '"') {
      out.append(slashes + 1, '\\');  // double the run, then escape the quote
      slashes = 0;
    } else {
      slashes = 0;
    }
    out += c;
  }
  if (wrap) {
    out.append(slashes, '\\');  // a run before the closing quote is doubled
    out += '"';
  }
  return out;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quoteWindowsArgument(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteWindowsArgument(arg);
  }
  return line;
}

}  // namespace skarvell
