// The saved-host column's handlers. The rules they apply live in
// profile_rows.hpp, profile_edits.hpp and profile_fill.hpp; these functions
// only read the controls, call those and write the controls back.
// Placeholders until the main window's controls and form exist.
#include "profiles/saved_host_list.hpp"

namespace skarvell {

void refreshProfiles() {}
int selectedProfileIndex() { return -1; }
void saveCurrentProfile() {}
void fillProfile() {}
void deleteProfile() {}

}  // namespace skarvell
