#include "ftp/temporary_file.hpp"

#include <cstdio>
#include <random>

#include "common/file_ops.hpp"

namespace skarvell {

TemporaryFile::TemporaryFile(std::string tempPath, std::string target,
                             std::unique_ptr<LocalFile> file)
    : tempPathName(std::move(tempPath)), targetPath(std::move(target)), openFile(std::move(file)) {}

TemporaryFile::~TemporaryFile() {
  if (committed) return;
  openFile->Close();
  removeFile(tempPathName);  // nothing more can be done if this fails
}

Error TemporaryFile::commit() {
  // The data reaches the disk before the rename makes it the destination:
  // otherwise a crash soon after could leave the destination empty or torn.
  Error e = openFile->sync();
  if (!e) e = openFile->Close();
  if (!e) e = moveOverLocalFile(tempPathName, targetPath);
  if (!e) committed = true;
  return e;
}

Result<std::unique_ptr<TemporaryFile>> createTemporaryBeside(const std::string& target) {
  std::random_device random;
  Error last;
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
    const std::string tempPath = target + suffix;
    auto file = LocalFile::createNew(tempPath, target);
    if (!file.err)
      return {std::make_unique<TemporaryFile>(tempPath, target, std::move(file.value)), {}};
    last = file.err;
    if (!pathExists(tempPath)) break;  // not a clash of names: give up
  }
  return {nullptr, last};
}

}  // namespace skarvell
