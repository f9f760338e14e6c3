#pragma once
// The saved-host column of the main window. User-interface thread only.
#include "desktop/main_window_state.hpp"

namespace skarvell {

void refreshProfiles(MainWindowState& state);
int selectedProfileIndex(const MainWindowState& state);
void saveCurrentProfile(MainWindowState& state);
void fillProfile(MainWindowState& state);
void deleteProfile(MainWindowState& state);

}  // namespace skarvell
