#include "desktop/system_libraries_win.hpp"

namespace skarvell {
namespace {

// The entry the program uses from comctl32.dll, which is not a KnownDLL and
// so must not be a static import.
struct CommonControlsEntries {
  BOOL(WINAPI* initEx)(const INITCOMMONCONTROLSEX*) = nullptr;
};

// GetProcAddress gives an untyped entry; the cast goes through a generic
// function pointer type so the compiler accepts it.
template <class Entry>
void take(HMODULE library, const char* name, Entry& entry) {
  entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

CommonControlsEntries loadCommonControls() {
  CommonControlsEntries entries;
  HMODULE library = loadSystemLibrary(L"comctl32.dll");
  if (library == nullptr) return entries;
  take(library, "InitCommonControlsEx", entries.initEx);
  return entries;
}

const CommonControlsEntries& commonControls() {
  static const CommonControlsEntries entries = loadCommonControls();
  return entries;
}

// The DPI entries of user32.dll, which older systems lack: taken at run time
// so that the program still starts there.
struct DpiEntries {
  BOOL(WINAPI* setAwarenessContext)(HANDLE) = nullptr;
  UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
};

const DpiEntries& dpiEntries() {
  static const DpiEntries entries = [] {
    DpiEntries found;
    if (HMODULE library = loadSystemLibrary(L"user32.dll")) {
      take(library, "SetProcessDpiAwarenessContext", found.setAwarenessContext);
      take(library, "GetDpiForWindow", found.dpiForWindow);
    }
    return found;
  }();
  return entries;
}

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, a pseudo handle.
const HANDLE perMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));

}  // namespace

bool restrictLibrarySearch() { return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0; }

HMODULE loadSystemLibrary(const wchar_t* name) {
  return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

bool initCommonControls(DWORD classes) {
  const CommonControlsEntries& entries = commonControls();
  if (entries.initEx == nullptr) return false;
  INITCOMMONCONTROLSEX init{};
  init.dwSize = sizeof init;
  init.dwICC = classes;
  return entries.initEx(&init) != 0;
}

bool declareDpiAwareness() {
  const DpiEntries& entries = dpiEntries();
  if (entries.setAwarenessContext != nullptr && entries.setAwarenessContext(perMonitorAwareV2) != 0) return true;
  SetProcessDPIAware();
  return false;
}

int dpiOfWindow(HWND window) {
  const DpiEntries& entries = dpiEntries();
  if (entries.dpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = entries.dpiForWindow(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace skarvell
