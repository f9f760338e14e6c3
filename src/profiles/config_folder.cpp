/*
 * Finds the per-user configuration folder from environment variables, with one branch compiled for
 * Windows and another for other systems. Each branch has its own environment helper that turns an
 * unset variable into an empty string, so userConfigFolder tests only for emptiness. On Windows
 * the value is read as UTF-16 and converted to UTF-8 by measuring first and filling second.
 */
#include "profiles/config_folder.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace skarvell {
namespace {

#ifdef _WIN32
constexpr char separator = '\\';

std::string narrow(const wchar_t* s, int len) {
  const int need = WideCharToMultiByte(CP_UTF8, 0, s, len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(need > 0 ? need : 0), '\0');
  if (need > 0) WideCharToMultiByte(CP_UTF8, 0, s, len, out.data(), need, nullptr, nullptr);
  return out;
}

std::string environment(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  // The variable can grow between two calls, so a short buffer leads to another try; after three
  // the variable counts as unset.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) return narrow(value.data(), static_cast<int>(n));
    value.resize(n);  // n counts the terminating NUL when the buffer was short
  }
  return {};
}
#else

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
#endif

}  // namespace

std::optional<std::string> userConfigFolder() {
#ifdef _WIN32
  std::string dir = environment(L"APPDATA");
  if (dir.empty()) return std::nullopt;
  return dir;
#else
  // Relative paths in XDG_CONFIG_HOME are to be ignored.
  const std::string xdg = environment("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg;
  const std::string home = environment("HOME");
  if (home.empty()) return std::nullopt;
  return joinPath(home, ".config");
#endif
}


}  // namespace skarvell
