#pragma once
#include <string>
#include <vector>

#include "common/error.hpp"
#include "profiles/saved_profile.hpp"

namespace skarvell {

// Path of the current saved-host file.
std::string profileFile();

// The folder of the panes' session logs: "logs" beside the saved-host file.
std::string logFolder();

// Reads the saved hosts at start; never fails (an empty list when nothing can be read).
std::vector<savedProfile> loadProfiles();

// Writes the list to the current file through a temporary file that replaces
// it in one step. On failure the error's text is the whole message for the
// user ("Unable to save host profiles: ..." or "Unable to save hosts: ...").
// A current file that stood there but could not be read by the last
// loadProfiles is never replaced: the list did not come from it.
Error saveProfiles(const std::vector<savedProfile>& list);

}  // namespace skarvell
