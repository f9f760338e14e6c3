#pragma once
#include <string>

namespace skarvell {

// The user's home folder: the user profile folder on Windows, HOME elsewhere;
// empty when there is none.
std::string userHomeFolder();

// Where a file fetched without a destination goes: "Downloads" in the home
// folder when an entry of that name exists there, otherwise the home folder.
std::string downloadsFolder();

}  // namespace skarvell
