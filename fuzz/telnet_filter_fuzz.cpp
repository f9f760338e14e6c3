// Feeds arbitrary bytes, split at a fuzzer-chosen point, through one filter.
// Invariants: output never longer than input; every answer exactly 3 bytes,
// IAC then WILL/WONT/DO/DONT; the state stays within 0..4.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "connectors/telnet_filter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  skarvell::telnetFilter f;
  f.reply = [](std::string_view answer) {
    if (answer.size() != 3 || static_cast<unsigned char>(answer[0]) != 255 ||
        static_cast<unsigned char>(answer[1]) < 251)
      std::abort();
    return skarvell::IoResult{3, {}};
  };
  const std::string_view parts[2] = {all.substr(0, cut), all.substr(cut < all.size() ? cut : all.size())};
  for (auto part : parts) {
    if (f.parse(part).size() > part.size()) std::abort();
    if (f.state < 0 || f.state > 4) std::abort();
  }
  return 0;
}
