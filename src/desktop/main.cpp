#include <windows.h>

#include "desktop/main_window.hpp"
#include "desktop/password_helper.hpp"
#include "desktop/system_libraries_win.hpp"
#include "desktop/unexpected_win.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything else can load a DLL. Should the system refuse, the later
  // loads still name System32 themselves.
  skarvell::restrictLibrarySearch();
  try {
    if (skarvell::runPasswordHelper()) return 0;
    return skarvell::runDesktop();
  } catch (...) {
    skarvell::reportCurrentException("Skarvell could not go on");
    return 1;
  }
}
