/*
 * Presents a platform file as a ByteStream and turns numeric platform codes into Errors that name
 * the action and the path. The two factories open the handle first and build a LocalFile only on
 * success. After Close, the read, write and sync calls return an error without using the handle.
 */
#include "ftp/local_file.hpp"

#include "common/file_ops.hpp"

namespace skarvell {

// Defined here so that users of the header need not know PlatformFile.
struct LocalFile::Handle {
  PlatformFile file;
};

LocalFile::LocalFile(std::string path, std::unique_ptr<Handle> handle)
    : pathName(std::move(path)), owned(std::move(handle)) {}

// Destroying owned needs the complete Handle, which the header only declares.
LocalFile::~LocalFile() = default;

Result<std::unique_ptr<LocalFile>> LocalFile::openRead(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  const FileOpening how{FileAccess::read, FileCreation::openExisting, FileSharing::readWrite};
  if (const int code = handle->file.open(path, how)) return {nullptr, fileError("open", path, code)};
  // Some platforms open a folder for reading without an error, so this is checked separately.
  if (handle->file.isFolder()) return {nullptr, Error("open " + path + ": is a directory")};
  return {std::unique_ptr<LocalFile>(new LocalFile(path, std::move(handle))), {}};
}

Result<std::unique_ptr<LocalFile>> LocalFile::createNew(const std::string& path,
                                                       const std::string& shownAs) {
  // The shown name is also stored as pathName, so later write errors speak of the destination and
  // not of the temporary file.
  const std::string& name = shownAs.empty() ? path : shownAs;
  auto handle = std::make_unique<Handle>();
  // An existing file makes the open fail, which lets createTemporaryBeside try another name
  // instead of overwriting it.
  const FileOpening how{FileAccess::readWrite, FileCreation::mustBeNew, FileSharing::read, 0666};
  if (const int code = handle->file.open(path, how)) return {nullptr, fileError("open", name, code)};
  return {std::unique_ptr<LocalFile>(new LocalFile(name, std::move(handle))), {}};
}

IoResult LocalFile::Read(std::span<char> buf) {
  if (!owned->file.isOpen()) return {0, Error("read " + pathName + ": file already closed")};
  // An empty buffer returns early, because a count of 0 below means end of stream.
  if (buf.empty()) return {};
  const FileTransfer got = owned->file.readSome(buf);
  if (got.code) return {0, fileError("read", pathName, got.code)};
  if (got.count == 0) return {0, Error::endOfStream()};
  return {got.count, {}};
}

IoResult LocalFile::Write(std::string_view data) {
  if (!owned->file.isOpen()) return {0, Error("write " + pathName + ": file already closed")};
  const FileTransfer put = owned->file.writeAll(data);
  if (put.code) return {put.count, fileError("write", pathName, put.code)};
  return {put.count, {}};
}

Error LocalFile::Close() {
  if (const int code = owned->file.close()) return fileError("close", pathName, code);
  return {};
}

Error LocalFile::sync() {
  if (!owned->file.isOpen()) return Error("flush " + pathName + ": file already closed");
  if (const int code = owned->file.flushToDisk()) return fileError(diskFlushName, pathName, code);
  return {};
}

Error removeFile(const std::string& path) {
  if (const int code = removeFileAt(path)) return fileError("remove", path, code);
  return {};
}

// Errors name the destination, since from is usually a temporary name the user never typed.
Error moveOverLocalFile(const std::string& from, const std::string& to) {
  if (const int code = renameOver(from, to)) return fileError("rename", to, code);
  return {};
}

}  // namespace skarvell
