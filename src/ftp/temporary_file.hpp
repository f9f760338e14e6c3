#pragma once
// A file received under a temporary name beside its destination and moved
// over the destination only when complete. Until then the destination is
// untouched; an uncommitted temporary file is removed when destroyed.
#include <memory>
#include <string>

#include "common/error.hpp"
#include "ftp/local_file.hpp"

namespace skarvell {

class TemporaryFile {
public:
  TemporaryFile(std::string tempPath, std::string target, std::unique_ptr<LocalFile> file);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  LocalFile& stream() { return *openFile; }
  const std::string& tempPath() const { return tempPathName; }

  // Flushes the file to the disk, closes it and moves it over the
  // destination. On failure the
  // temporary file is removed and the destination stays as it was.
  Error commit();

private:
  std::string tempPathName;
  std::string targetPath;
  std::unique_ptr<LocalFile> openFile;
  bool committed = false;
};

// A new empty file named after target (target + ".xxxxxxxx.part") in target's folder.
Result<std::unique_ptr<TemporaryFile>> createTemporaryBeside(const std::string& target);

}  // namespace skarvell
