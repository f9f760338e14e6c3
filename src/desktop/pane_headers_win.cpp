#include "desktop/pane_headers_win.hpp"

#include <windows.h>

#include "desktop/window_helpers.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

void markSelectedHeader(int selected) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const auto& tab = tabs[i];
    const bool chosen = static_cast<int>(i) == selected;
    setText(static_cast<HWND>(tab->header), chosen ? "\u25B6 " + tab->title : tab->title);
  }
}

}  // namespace skarvell
