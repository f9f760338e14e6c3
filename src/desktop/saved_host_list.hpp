#pragma once
// The saved-host column of the main window. User-interface thread only.
#include "desktop/main_window_state.hpp"

namespace skarvell {

void refreshProfiles(mainWindowState& state);
int selectedProfileIndex(const mainWindowState& state);
void saveCurrentProfile(mainWindowState& state);
void fillProfile(mainWindowState& state);
void deleteProfile(mainWindowState& state);

}  // namespace skarvell
