#pragma once
// The display scale a DPI test runs at (tests/gui/dpi/at_dpi.sh sets it), and
// this process made aware of it: it reads the program's windows in real
// pixels, as the program places them (a process unaware of the DPI would be
// shown scaled figures).
#include <windows.h>

#include <cstdlib>

namespace skarvell::gui {

inline const bool dpiAware = [] { return SetProcessDPIAware() != 0; }();

inline int testDpi() {
  const char* text = std::getenv("SKARVELL_TEST_DPI");
  return text != nullptr ? std::atoi(text) : 96;
}

}  // namespace skarvell::gui
