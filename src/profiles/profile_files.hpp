#pragma once
// The file operations behind the saved-host file, worded for its messages
// over the primitives of common/file_ops. Paths are UTF-8; an error's text
// names the operation and the path, then the platform's own text.
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/file_ops.hpp"

namespace skarvell {

// The whole content of a file. Fails for a missing file, a file that cannot
// be opened for reading, and a folder; `missing` tells the first apart from
// the others (nothing at the path, or a folder on the way missing).
struct FileRead {
  std::string bytes;
  Error err;
  bool missing = false;
};
FileRead readWholeFile(const std::string& path);

// Writes the bytes to the file (permission bits 0600 when created) and forces
// them to the disk before returning; `how` is createOrTruncate or mustBeNew.
Error writeFileSynced(const std::string& path, std::string_view bytes,
                      FileCreation how = FileCreation::createOrTruncate);

// Renames from to to, replacing an existing to in one step, and forces the
// change to the disk.
Error replaceFile(const std::string& from, const std::string& to);

}  // namespace skarvell
