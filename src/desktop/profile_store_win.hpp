#pragma once
// Saving the saved hosts from the window: a failure is shown to the user.
#include "desktop/main_window_state.hpp"

namespace skarvell {

// Writes the state's saved hosts to the current file; a failure opens the
// warning box.
void persistProfiles(const MainWindowState& state);

}  // namespace skarvell
