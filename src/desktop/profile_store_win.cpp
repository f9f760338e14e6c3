// persistProfiles: the saving itself is saveProfiles; this adds the warning
// box for a failure.
#include "desktop/profile_store_win.hpp"

#include "desktop/window_helpers.hpp"
#include "profiles/profile_store.hpp"

namespace skarvell {

void persistProfiles(const MainWindowState& state) {
  if (Error err = saveProfiles(state.profiles)) showMsg(state.window, err.text());
}

}  // namespace skarvell
