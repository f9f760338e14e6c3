#pragma once
// Header texts: the selected pane's header shows "▶ " before its title,
// and while typing to all is on, every pane taking part is marked.
#include "panes/type_to_all.hpp"

namespace skarvell {

void markSelectedHeader(const TypeToAll& typing, int selected);

}  // namespace skarvell
