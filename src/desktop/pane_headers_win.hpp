#pragma once
// Header texts: the selected pane's header shows "▶ " before its title.
namespace skarvell {

void markSelectedHeader(int selected);

}  // namespace skarvell
