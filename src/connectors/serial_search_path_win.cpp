/*
 * Turns a bare file name into a full path by testing candidates on disk. findSystemCommand tries
 * the given system folder first and falls back to findOnSearchPath, which walks the PATH folders
 * in order and stops at the first hit.
 */
#include "connectors/serial_search_path_win.hpp"

#include "common/environment.hpp"
#include "common/wide_text_win.hpp"

namespace skarvell {
namespace {

bool isRegularFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Result<std::wstring> findOnSearchPath(std::wstring_view fileName) {
  const std::wstring path = widenText(environmentText("PATH"));
  for (std::wstring& folder : absoluteSearchFolders(std::wstring_view(path))) {
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    std::wstring candidate = folder + std::wstring(fileName);
    if (isRegularFile(candidate)) return {std::move(candidate), {}};
  }
  return {{}, Error(narrowText(fileName) + " was not found in any absolute folder of PATH")};
}

Result<std::wstring> findSystemCommand(std::wstring_view fileName, const std::string& systemFolder) {
  // An empty or relative systemFolder fails this test, so the lookup goes straight to PATH.
  if (isAbsoluteWindowsPath(std::string_view(systemFolder))) {
    std::wstring candidate = widenText(systemFolder);
    if (candidate.back() != L'\\' && candidate.back() != L'/') candidate.push_back(L'\\');
    candidate += fileName;
    if (isRegularFile(candidate)) return {std::move(candidate), {}};
  }
  return findOnSearchPath(fileName);
}

}  // namespace skarvell
