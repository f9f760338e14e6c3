#include "ftp/downloads_folder.hpp"

#include <cstdlib>

#include "ftp/ftp_paths.hpp"
#include "ftp/local_file.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace skarvell {
namespace {

#ifdef _WIN32
std::string environmentText(const wchar_t* name) {
  const DWORD need = GetEnvironmentVariableW(name, nullptr, 0);
  if (need == 0) return {};
  std::wstring value(need, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), need);
  if (got == 0 || got >= need) return {};
  value.resize(got);
  const int n = WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}
#endif

}  // namespace

std::string userHomeFolder() {
#ifdef _WIN32
  std::string home = environmentText(L"USERPROFILE");
  if (home.empty()) {
    const std::string drive = environmentText(L"HOMEDRIVE");
    const std::string path = environmentText(L"HOMEPATH");
    if (!drive.empty() && !path.empty()) home = drive + path;
  }
  return home;
#else
  const char* home = std::getenv("HOME");
  return home ? home : "";
#endif
}

std::string downloadsFolder() {
  const std::string home = userHomeFolder();
  const std::string downloads = joinPath(home, "Downloads");
  return localPathExists(downloads) ? downloads : home;
}

}  // namespace skarvell
