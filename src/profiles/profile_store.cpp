// Placeholder until the profile store lands: nothing is read or written.
#include "profiles/profile_store.hpp"

namespace skarvell {

std::vector<savedProfile> profiles;

std::string profileFile() { return {}; }
std::vector<savedProfile> loadProfiles() { return {}; }
void persistProfiles() {}

}  // namespace skarvell
