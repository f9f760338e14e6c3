// Feeds arbitrary bytes, split at a fuzzer-chosen point with a fuzzer-chosen
// resize between the halves, through one filter. Invariants: output never
// longer than input; the state stays within 0..4; every answer is whole
// Telnet commands (IAC verb option, or IAC SB ... IAC SE with every inner 255
// doubled); we only ever agree to ECHO, SGA, TERMINAL-TYPE and NAWS at our
// side and ECHO and SGA at the server's; an agreement is announced only when
// it changes (on, off, on ...), so nothing the server sends can make us
// repeat ourselves; and a subnegotiation goes out only for TERMINAL-TYPE or
// NAWS while that option is on.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "connectors/telnet_filter.hpp"

namespace {

using skarvell::telnetFilter;

struct Watch {
  std::array<bool, 256> ours{};    // as our own answers have announced
  std::array<bool, 256> theirs{};

  void check(std::string_view a) {
    std::size_t i = 0;
    while (i < a.size()) {
      if (a.size() - i < 3 || static_cast<unsigned char>(a[i]) != telnetFilter::IAC) std::abort();
      const auto verb = static_cast<unsigned char>(a[i + 1]);
      const auto option = static_cast<unsigned char>(a[i + 2]);
      if (verb == telnetFilter::SB) {
        const bool ourSubnegotiation =
            option == telnetFilter::ttypeOption || option == telnetFilter::nawsOption;
        if (!ourSubnegotiation || !ours[option]) std::abort();
        std::size_t j = i + 3;
        for (;; ++j) {
          if (j + 1 >= a.size()) std::abort();
          if (static_cast<unsigned char>(a[j]) != telnetFilter::IAC) continue;
          if (static_cast<unsigned char>(a[j + 1]) == telnetFilter::SE) break;
          if (static_cast<unsigned char>(a[j + 1]) != telnetFilter::IAC) std::abort();
          ++j;
        }
        i = j + 2;
        continue;
      }
      const bool mine = option == 1 || option == 3 || option == 24 || option == 31;
      const bool his = option == 1 || option == 3;
      switch (verb) {
        case telnetFilter::WILL:
          if (!mine || ours[option]) std::abort();
          ours[option] = true;
          break;
        case telnetFilter::WONT:
          if (mine && !ours[option]) std::abort();  // refusals repeat; turning off does not
          ours[option] = false;
          break;
        case telnetFilter::DO:
          if (!his || theirs[option]) std::abort();
          theirs[option] = true;
          break;
        case telnetFilter::DONT:
          if (his && !theirs[option]) std::abort();
          theirs[option] = false;
          break;
        default:
          std::abort();
      }
      i += 3;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::size_t cut = data[0] % size;
  const int cols = data[1] << 8 | data[2];
  const int rows = data[3];
  std::string_view all(reinterpret_cast<const char*>(data) + 4, size - 4);
  Watch watch;
  telnetFilter f;
  f.reply = [&watch](std::string_view answer) {
    watch.check(answer);
    return skarvell::IoResult{answer.size(), {}};
  };
  const std::string_view parts[2] = {all.substr(0, cut), all.substr(cut < all.size() ? cut : all.size())};
  for (auto part : parts) {
    if (f.parse(part).size() > part.size()) std::abort();
    if (f.state < 0 || f.state > 4) std::abort();
    f.resize(cols, rows);
  }
  return 0;
}
