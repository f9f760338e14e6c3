#pragma once
// Builds a Windows command line from separate arguments, quoted so that the
// started program's argument parser (CommandLineToArgvW and the C runtime's)
// gets back exactly the same arguments. Portable: the text is built the same
// way everywhere, only the Windows code starts programs with it.
#include <string>
#include <string_view>
#include <vector>

namespace skarvell {

// One argument quoted by the parser's rules: an empty argument, or one holding
// a blank, tab, new line, vertical tab or double quote, is wrapped in double
// quotes; inside, a double quote is preceded by a backslash, and a run of
// backslashes right before a double quote (or the closing quote) is doubled.
// Any other argument is left as it is, so plain paths and switches read as
// typed.
template <class Char>
std::basic_string<Char> quoteWindowsArgument(std::basic_string_view<Char> arg) {
  const auto needsQuotes = [&] {
    if (arg.empty()) return true;
    for (Char c : arg)
      if (c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\v') ||
          c == Char('"'))
        return true;
    return false;
  };
  if (!needsQuotes()) return std::basic_string<Char>(arg);
  std::basic_string<Char> out(1, Char('"'));
  std::size_t backslashes = 0;
  for (Char c : arg) {
    if (c == Char('\\')) {
      ++backslashes;
      continue;
    }
    // Backslashes count literally, except before a quote, where each one
    // must be doubled and the quote itself escaped.
    const std::size_t emit = c == Char('"') ? backslashes * 2 + 1 : backslashes;
    out.append(emit, Char('\\'));
    out.push_back(c);
    backslashes = 0;
  }
  // The closing quote follows, so trailing backslashes are doubled too.
  out.append(backslashes * 2, Char('\\'));
  out.push_back(Char('"'));
  return out;
}

inline std::string quoteWindowsArgument(std::string_view arg) {
  return quoteWindowsArgument<char>(arg);
}

// The arguments, each quoted, separated by one blank; the first is the
// program's path.
template <class Char>
std::basic_string<Char> windowsCommandLine(const std::vector<std::basic_string<Char>>& args) {
  std::basic_string<Char> line;
  for (const auto& arg : args) {
    if (!line.empty()) line.push_back(Char(' '));
    line += quoteWindowsArgument(std::basic_string_view<Char>(arg));
  }
  return line;
}

// The program's path and its arguments as one command line, each quoted.
inline std::string windowsCommandLine(std::string_view program,
                                      const std::vector<std::string>& args) {
  std::string line = quoteWindowsArgument(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteWindowsArgument(arg);
  }
  return line;
}

}  // namespace skarvell
