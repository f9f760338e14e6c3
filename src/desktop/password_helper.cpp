#include "desktop/password_helper.hpp"

#include <windows.h>

#include <string>

namespace skarvell {
namespace {

bool readVariable(const wchar_t* name, std::wstring& value) {
  const DWORD need = GetEnvironmentVariableW(name, nullptr, 0);
  if (need == 0) return false;
  value.assign(need, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), need);
  value.resize(got);
  return true;
}

}  // namespace

bool runPasswordHelper() {
  std::wstring flag;
  if (!readVariable(L"DRAVENLO_ASKPASS", flag) || flag != L"1") return false;
  std::wstring password;
  readVariable(L"DRAVENLO_PASSWORD", password);
  if (password.empty()) return true;
  const int len = static_cast<int>(password.size());
  const int need = WideCharToMultiByte(CP_UTF8, 0, password.data(), len, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(need > 0 ? need : 0), '\0');
  if (need > 0) WideCharToMultiByte(CP_UTF8, 0, password.data(), len, bytes.data(), need, nullptr, nullptr);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote, nullptr) || wrote == 0)
      break;
    done += wrote;
  }
  return true;
}

}  // namespace skarvell
