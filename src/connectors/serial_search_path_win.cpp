#include "connectors/serial_search_path.hpp"

#include "common/wide_text_win.hpp"

namespace skarvell {
namespace {

std::wstring environmentValue(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was short
  }
  return {};
}

bool isRegularFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Result<std::wstring> findOnSearchPath(std::wstring_view fileName) {
  const std::wstring path = environmentValue(L"PATH");
  for (std::wstring& folder : absoluteSearchFolders(std::wstring_view(path))) {
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    std::wstring candidate = folder + std::wstring(fileName);
    if (isRegularFile(candidate)) return {std::move(candidate), {}};
  }
  return {{}, Error(narrowText(fileName) + " was not found in any absolute folder of PATH")};
}

Result<std::wstring> findSystemCommand(std::wstring_view fileName, const std::string& systemFolder) {
  if (isAbsoluteWindowsPath(std::string_view(systemFolder))) {
    std::wstring candidate = widenText(systemFolder);
    if (candidate.back() != L'\\' && candidate.back() != L'/') candidate.push_back(L'\\');
    candidate += fileName;
    if (isRegularFile(candidate)) return {std::move(candidate), {}};
  }
  return findOnSearchPath(fileName);
}

}  // namespace skarvell
