#include "desktop/system_libraries_win.hpp"

#include <commctrl.h>

namespace skarvell {
namespace {

// The entries the program uses from comctl32.dll, which is not a KnownDLL and
// so must not be a static import.
struct commonControlsEntries {
  BOOL(WINAPI* initEx)(const INITCOMMONCONTROLSEX*) = nullptr;
};

commonControlsEntries loadCommonControls() {
  commonControlsEntries entries;
  HMODULE library = loadSystemLibrary(L"comctl32.dll");
  if (library == nullptr) return entries;
  // GetProcAddress gives an untyped entry; the cast goes through a generic
  // function pointer type so the compiler accepts it.
  entries.initEx = reinterpret_cast<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "InitCommonControlsEx")));
  return entries;
}

}  // namespace

bool restrictLibrarySearch() { return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0; }

HMODULE loadSystemLibrary(const wchar_t* name) {
  return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

bool initCommonControls(DWORD classes) {
  static const commonControlsEntries entries = loadCommonControls();
  if (entries.initEx == nullptr) return false;
  INITCOMMONCONTROLSEX init{};
  init.dwSize = sizeof init;
  init.dwICC = classes;
  return entries.initEx(&init) != 0;
}

}  // namespace skarvell
