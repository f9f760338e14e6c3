#pragma once
// Header and tab texts, written in one place: the selected pane's header
// shows "▶ " before its title, and while typing to all is on, every pane
// taking part is marked; header and tab both show the bell's mark before the
// title and the peer's name for its window after it (panes/pane_labels.hpp).
#include <string>

#include "panes/terminal_tab.hpp"
#include "panes/type_to_all.hpp"

namespace skarvell {

// Selects a pane's labels: the selected one loses its bell's mark, and every
// header and tab whose text changed is written again.
void markSelectedHeader(const TypeToAll& typing, int selected);

// The pane's labels have news from its peer (PaneViewOps::paneLabelsChanged):
// a bell marks it when not selected and flashes the taskbar when the window
// is not in front (each at most once per bellEvery); its header and tab are
// written again when their text changed.
void showPaneLabelNews(terminalTab& tab);

// The text a pane's tab shows, as the tab strip takes it ("&" doubled).
std::string paneTabText(const terminalTab& tab);

}  // namespace skarvell
