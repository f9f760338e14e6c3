// persistProfiles: the saving itself is saveProfiles; this adds the warning
// box for a failure.
#include <windows.h>

#include "profiles/profile_store.hpp"

namespace skarvell {
namespace {

std::wstring widen(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// The program's warning box, owned by the active window of this thread (the
// main window while it runs the saved-host handlers).
// TODO: show it through the main window's showMsg once the window helpers exist.
void showSaveWarning(const std::string& text) {
  MessageBoxW(GetActiveWindow(), widen(text).c_str(), L"Skarvell - Network Terminal",
              MB_OK | MB_ICONWARNING);
}

}  // namespace

void persistProfiles() {
  if (Error err = saveProfiles(profiles)) showSaveWarning(err.text());
}

}  // namespace skarvell
