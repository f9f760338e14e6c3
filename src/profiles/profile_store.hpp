#pragma once
#include <string>
#include <vector>

#include "profiles/saved_profile.hpp"

namespace skarvell {

// Path of the current saved-host file.
std::string profileFile();

// Reads the saved hosts at start; never fails (an empty list when nothing can be read).
std::vector<savedProfile> loadProfiles();

// Writes `profiles` to the current file; reports a failure to the user itself.
void persistProfiles();

}  // namespace skarvell
