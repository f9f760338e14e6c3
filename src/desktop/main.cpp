#include <windows.h>

#include "desktop/main_window.hpp"
#include "desktop/password_helper.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (skarvell::runPasswordHelper()) return 0;
  return skarvell::runDesktop();
}
