#include "ftp/temporary_file.hpp"

#include <cstdio>
#include <random>

#include "common/file_ops.hpp"

namespace skarvell {

temporaryFile::temporaryFile(std::string tempPath, std::string target,
                             std::unique_ptr<localFile> file)
    : tempPath_(std::move(tempPath)), target_(std::move(target)), file_(std::move(file)) {}

temporaryFile::~temporaryFile() {
  if (committed_) return;
  file_->Close();
  removeFile(tempPath_);  // nothing more can be done if this fails
}

Error temporaryFile::commit() {
  // The data reaches the disk before the rename makes it the destination:
  // otherwise a crash soon after could leave the destination empty or torn.
  Error e = file_->sync();
  if (!e) e = file_->Close();
  if (!e) e = moveOverLocalFile(tempPath_, target_);
  if (!e) committed_ = true;
  return e;
}

Result<std::unique_ptr<temporaryFile>> createTemporaryBeside(const std::string& target) {
  std::random_device random;
  Error last;
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
    const std::string tempPath = target + suffix;
    auto file = localFile::createNew(tempPath, target);
    if (!file.err)
      return {std::make_unique<temporaryFile>(tempPath, target, std::move(file.value)), {}};
    last = file.err;
    if (!pathExists(tempPath)) break;  // not a clash of names: give up
  }
  return {nullptr, last};
}

}  // namespace skarvell
