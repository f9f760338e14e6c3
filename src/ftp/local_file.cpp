#include "ftp/local_file.hpp"

#include "common/file_ops.hpp"

namespace skarvell {

struct localFile::Handle {
  PlatformFile file;
};

localFile::localFile(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

localFile::~localFile() = default;

Result<std::unique_ptr<localFile>> localFile::openRead(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  const FileOpening how{FileAccess::read, FileCreation::openExisting, FileSharing::readWrite};
  if (const int code = handle->file.open(path, how)) return {nullptr, fileError("open", path, code)};
  if (handle->file.isFolder()) return {nullptr, Error("open " + path + ": is a directory")};
  return {std::unique_ptr<localFile>(new localFile(path, std::move(handle))), {}};
}

Result<std::unique_ptr<localFile>> localFile::createNew(const std::string& path,
                                                       const std::string& shownAs) {
  const std::string& name = shownAs.empty() ? path : shownAs;
  auto handle = std::make_unique<Handle>();
  const FileOpening how{FileAccess::readWrite, FileCreation::mustBeNew, FileSharing::read, 0666};
  if (const int code = handle->file.open(path, how)) return {nullptr, fileError("open", name, code)};
  return {std::unique_ptr<localFile>(new localFile(name, std::move(handle))), {}};
}

IoResult localFile::Read(std::span<char> buf) {
  if (!handle_->file.isOpen()) return {0, Error("read " + path_ + ": file already closed")};
  if (buf.empty()) return {};
  const FileTransfer got = handle_->file.readSome(buf);
  if (got.code) return {0, fileError("read", path_, got.code)};
  if (got.count == 0) return {0, Error::endOfStream()};
  return {got.count, {}};
}

IoResult localFile::Write(std::string_view data) {
  if (!handle_->file.isOpen()) return {0, Error("write " + path_ + ": file already closed")};
  const FileTransfer put = handle_->file.writeAll(data);
  if (put.code) return {put.count, fileError("write", path_, put.code)};
  return {put.count, {}};
}

Error localFile::Close() {
  if (const int code = handle_->file.close()) return fileError("close", path_, code);
  return {};
}

Error localFile::sync() {
  if (!handle_->file.isOpen()) return Error("flush " + path_ + ": file already closed");
  if (const int code = handle_->file.flushToDisk()) return fileError(diskFlushName, path_, code);
  return {};
}

Error removeFile(const std::string& path) {
  if (const int code = removeFileAt(path)) return fileError("remove", path, code);
  return {};
}

Error moveOverLocalFile(const std::string& from, const std::string& to) {
  if (const int code = renameOver(from, to)) return fileError("rename", to, code);
  return {};
}

}  // namespace skarvell
