#include "desktop/pane_headers_win.hpp"

#include <windows.h>

#include "desktop/window_helpers.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {

void markSelectedHeader(const TypeToAll& typing, int selected) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const auto& tab = tabs[i];
    const bool chosen = static_cast<int>(i) == selected;
    // A header is a button, which reads "&" as a mnemonic; titles show as typed.
    setText(static_cast<HWND>(tab->header),
            literalLabel(paneHeaderText(tab->title, chosen, typing.takesPart(*tab))));
  }
}

}  // namespace skarvell
