// Placeholder until the saved-host list lands.
#include "profiles/saved_host_list.hpp"

namespace skarvell {

void refreshProfiles() {}
int selectedProfileIndex() { return -1; }
void saveCurrentProfile() {}
void fillProfile() {}
void deleteProfile() {}

}  // namespace skarvell
