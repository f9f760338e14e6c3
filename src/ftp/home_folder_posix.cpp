/*
 * Takes the home folder from HOME alone, with no fallback.
 */
#include "common/environment.hpp"
#include "ftp/downloads_folder.hpp"

namespace skarvell {

std::string userHomeFolder() { return environmentText("HOME"); }

}  // namespace skarvell
