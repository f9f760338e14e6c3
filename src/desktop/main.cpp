#include <windows.h>

#include "desktop/password_helper.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (skarvell::runPasswordHelper()) return 0;
  // The main window arrives with the desktop; until then the program only
  // proves that it starts.
  MessageBoxW(nullptr, L"Skarvell core is ready.", L"Skarvell - Network Terminal", MB_OK | MB_ICONINFORMATION);
  return 0;
}
