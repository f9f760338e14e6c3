/*
 * Reads one variable in two calls, the first for the size and the second for the value.
 */
#include "common/environment.hpp"

#include "common/wide_text_win.hpp"

namespace skarvell {

std::optional<std::string> environmentVariable(const char* name) {
  std::wstring wideName;
  for (const char* p = name; *p; ++p) wideName.push_back(static_cast<wchar_t>(*p));  // ASCII names
  SetLastError(0);
  const DWORD need = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (need == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(need, L'\0');
  const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), need);
  // A value that grew between the calls no longer fits and comes back as empty text.
  if (got >= need) return std::string();
  value.resize(got);
  return narrowText(value);
}

}  // namespace skarvell
