#pragma once
// Text conversions where the program meets the system: UTF-8 inside the
// program, UTF-16 (wchar_t) for the system's calls. The conversion and its
// rule for invalid input are common/utf16_text.hpp's.
#include <windows.h>

#include <string>
#include <string_view>

#include "common/utf16_text.hpp"

namespace skarvell {

inline std::wstring widenText(std::string_view s) {
  const std::u16string units = utf16Of(s);
  return std::wstring(units.begin(), units.end());
}

inline std::string narrowText(std::wstring_view s) {
  return fromUtf16(std::u16string(s.begin(), s.end()));
}

}  // namespace skarvell
