// Feeds arbitrary bytes, split at fuzzer-chosen points, through one pane's
// display filter. Invariants: no byte below 0x20 other than TAB, CR and LF
// comes out; CR only ever stands right before LF; LF only right after CR;
// the carried state stays within 0..4.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "panes/terminal_filter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::string_view all(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t cuts[2] = {data[0] % (all.size() + 1), data[1] % (all.size() + 1)};
  const std::size_t a = cuts[0] < cuts[1] ? cuts[0] : cuts[1];
  const std::size_t b = cuts[0] < cuts[1] ? cuts[1] : cuts[0];
  const std::string_view parts[3] = {all.substr(0, a), all.substr(a, b - a), all.substr(b)};
  int ansi = 0;
  for (auto part : parts) {
    const auto out = skarvell::sanitizeTerminal(ansi, part);
    const std::string_view s = out.text;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') std::abort();
      if (c == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')) std::abort();
      if (c == '\n' && (i == 0 || s[i - 1] != '\r')) std::abort();
    }
    if (ansi < 0 || ansi > 4) std::abort();
  }
  return 0;
}
