#include "common/error.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace skarvell {

std::string platformErrorText(int code) {
  std::string text;
#ifdef _WIN32
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD len = FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0,
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (len > 0 && buffer) {
    const int need = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(len), nullptr, 0,
                                         nullptr, nullptr);
    if (need > 0) {
      text.resize(static_cast<std::size_t>(need));
      WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(len), text.data(), need, nullptr,
                          nullptr);
    }
  }
  if (buffer) LocalFree(buffer);
#else
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  auto pick = [&](auto r) -> const char* {
    if constexpr (std::is_same_v<decltype(r), char*>) return r;
    else return r == 0 ? buffer : nullptr;
  };
  if (const char* s = pick(strerror_r(code, buffer, sizeof buffer))) text = s;
#endif
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace skarvell
