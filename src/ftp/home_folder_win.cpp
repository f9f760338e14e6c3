/*
 * Takes the home folder from USERPROFILE, or else from HOMEDRIVE and HOMEPATH joined.
 */
#include "common/environment.hpp"
#include "ftp/downloads_folder.hpp"

namespace skarvell {

std::string userHomeFolder() {
  std::string home = environmentText("USERPROFILE");
  if (home.empty()) {
    const std::string drive = environmentText("HOMEDRIVE");
    const std::string path = environmentText("HOMEPATH");
    // Either half alone would not name the folder.
    if (!drive.empty() && !path.empty()) home = drive + path;
  }
  return home;
}

}  // namespace skarvell
