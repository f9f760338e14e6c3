#include "ftp/downloads_folder.hpp"

#include "common/environment.hpp"
#include "ftp/ftp_paths.hpp"
#include "ftp/local_file.hpp"

namespace skarvell {

std::string userHomeFolder() {
#ifdef _WIN32
  std::string home = environmentText("USERPROFILE");
  if (home.empty()) {
    const std::string drive = environmentText("HOMEDRIVE");
    const std::string path = environmentText("HOMEPATH");
    if (!drive.empty() && !path.empty()) home = drive + path;
  }
  return home;
#else
  return environmentText("HOME");
#endif
}

std::string downloadsFolder() {
  const std::string home = userHomeFolder();
  const std::string downloads = joinPath(home, "Downloads");
  return localPathExists(downloads) ? downloads : home;
}

}  // namespace skarvell
