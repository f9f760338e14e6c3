#pragma once
// The saved-host column of the main window. User-interface thread only.
namespace skarvell {

void refreshProfiles();
int selectedProfileIndex();
void saveCurrentProfile();
void fillProfile();
void deleteProfile();

}  // namespace skarvell
