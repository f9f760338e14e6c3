#include "connectors/win_pty_text.hpp"

#include <windows.h>

namespace skarvell {

Result<std::wstring> utf16ForCall(std::string_view text) {
  if (text.find('\0') != std::string_view::npos)
    return {{}, Error("invalid argument: the text contains a NUL character")};
  std::wstring wide;
  if (text.empty()) return {wide, {}};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {{}, Error(platformErrorText(static_cast<int>(GetLastError())))};
  wide.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return {std::move(wide), {}};
}

std::string utf8FromUtf16(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace skarvell
