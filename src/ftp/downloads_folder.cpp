/*
 * Picks the folder for downloads afresh on each call, keeping no result between calls.
 */
#include "ftp/downloads_folder.hpp"

#include "common/file_ops.hpp"
#include "common/paths.hpp"

namespace skarvell {

std::string downloadsFolder() {
  const std::string home = userHomeFolder();
  const std::string downloads = joinPath(home, "Downloads");
  // A missing Downloads is not created here; home is returned unchecked.
  return pathExists(downloads) ? downloads : home;
}

}  // namespace skarvell
