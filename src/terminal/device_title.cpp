#include "terminal/device_title.hpp"

#include <cstdint>

#include "common/text.hpp"
#include "terminal/utf8_decoder.hpp"

namespace skarvell::term {

std::string deviceTitle(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  Utf8Decoder utf8;
  const auto keep = [&](char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || kept == kDeviceTitleMost) return;
    appendUtf8(out, c);
    ++kept;
  };
  for (const char ch : text) {
    if (kept == kDeviceTitleMost) break;
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x80) {
      if (utf8.pending()) {
        utf8.abandon();
        keep(kReplacementChar);
      }
      keep(b);
      continue;
    }
    char32_t decoded[2];
    const int n = utf8.push(b, decoded);
    for (int i = 0; i < n; ++i) keep(decoded[i]);
  }
  if (utf8.pending()) keep(kReplacementChar);  // the text ends inside a character
  return out;
}

}  // namespace skarvell::term
