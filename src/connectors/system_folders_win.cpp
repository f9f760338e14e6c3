#include "connectors/system_folders_win.hpp"

#include "common/wide_text_win.hpp"

namespace skarvell {
namespace {

// Calls one of the folder queries, which return the length needed (with the
// terminating NUL) when the buffer is short and the length written otherwise.
template <class Query>
std::string folderOf(Query query) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const UINT n = query(buf.data(), static_cast<UINT>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return narrowText(buf);
    }
    buf.resize(n);
  }
  return {};
}

}  // namespace

// The shared folder, not GetWindowsDirectoryW's: on a terminal server that
// one may be a private folder of the user's.
std::string windowsFolder() { return folderOf(GetSystemWindowsDirectoryW); }

std::string systemFolder() { return folderOf(GetSystemDirectoryW); }

}  // namespace skarvell
