/*
 * Looks up one environment variable, through the wide Windows calls or getenv, keeping unset apart
 * from empty.
 */
#include "common/environment.hpp"

#ifdef _WIN32
#include "common/wide_text_win.hpp"
#else
#include <cstdlib>
#endif

namespace skarvell {

std::optional<std::string> environmentVariable(const char* name) {
#ifdef _WIN32
  std::wstring wideName;
  for (const char* p = name; *p; ++p) wideName.push_back(static_cast<wchar_t>(*p));  // ASCII names
  // A result of 0 is explained by the last error alone, so no older code may remain.
  SetLastError(0);
  const DWORD need = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (need == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The size counts the closing null: three characters need 4.
  std::wstring value(need, L'\0');
  const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), need);
  if (got >= need) return std::string();
  value.resize(got);
  return narrowText(value);
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

}  // namespace skarvell
