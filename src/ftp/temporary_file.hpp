#pragma once
// A file received under a temporary name beside its destination and moved
// over the destination only when complete. Until then the destination is
// untouched; an uncommitted temporary file is removed when destroyed.
#include <memory>
#include <string>

#include "common/error.hpp"
#include "ftp/local_file.hpp"

namespace skarvell {

class temporaryFile {
public:
  temporaryFile(std::string tempPath, std::string target, std::unique_ptr<localFile> file);
  ~temporaryFile();
  temporaryFile(const temporaryFile&) = delete;
  temporaryFile& operator=(const temporaryFile&) = delete;

  localFile& stream() { return *file_; }
  const std::string& tempPath() const { return tempPath_; }

  // Flushes the file to the disk, closes it and moves it over the
  // destination. On failure the
  // temporary file is removed and the destination stays as it was.
  Error commit();

private:
  std::string tempPath_;
  std::string target_;
  std::unique_ptr<localFile> file_;
  bool committed_ = false;
};

// A new empty file named after target (target + ".xxxxxxxx.part") in target's folder.
Result<std::unique_ptr<temporaryFile>> createTemporaryBeside(const std::string& target);

}  // namespace skarvell
