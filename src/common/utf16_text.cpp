/*
 * Converts by way of code points: decodeUtf8 feeds utf16Of, and fromUtf16 hands each one to
 * appendUtf8.
 */
#include "common/utf16_text.hpp"

#include "common/text.hpp"

namespace skarvell {

std::u16string utf16Of(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t cp : decodeUtf8(text)) {
    if (cp >= 0x10000) {
      // Leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::optional<std::u16string> toUtf16(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return utf16Of(text);
}

std::string fromUtf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // The bound is checked before the next unit is read, so a high surrogate at the very end
    // counts as unpaired.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
  return out;
}

}  // namespace skarvell
