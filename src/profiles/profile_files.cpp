/*
 * Reads, writes and renames whole files, turning nonzero platform codes into Errors. Writing goes
 * through open, write, flush and close, and the first failure is the one reported.
 */
#include "profiles/profile_files.hpp"

#include "common/file_ops.hpp"

namespace skarvell {

FileRead readWholeFile(const std::string& path) {
  PlatformFile f;
  const FileOpening how{FileAccess::read, FileCreation::openExisting, FileSharing::readWriteDelete};
  if (const int code = f.open(path, how)) return {{}, fileError("open", path, code), isMissingCode(code)};
  FileRead out;
  char buffer[64 * 1024];
  // The size is not asked for: pieces of up to 64 KiB are appended until a read gives nothing. A
  // failed read drops what was gathered.
  for (;;) {
    const FileTransfer got = f.readSome(buffer);
    if (got.code) return {{}, fileError("read", path, got.code)};  // a folder fails here on POSIX
    if (got.count == 0) break;
    out.bytes.append(buffer, got.count);
  }
  return out;
}

Error writeFileSynced(const std::string& path, std::string_view bytes, FileCreation how) {
  const bool mustBeNew = how == FileCreation::mustBeNew;
  PlatformFile f;
  const FileOpening opening{FileAccess::write,
                            mustBeNew ? FileCreation::mustBeNew : FileCreation::createOrTruncate,
                            FileSharing::none, 0600};
  if (const int code = f.open(path, opening)) return fileError("open", path, code);
  Error err;
  if (const FileTransfer put = f.writeAll(bytes); put.code) err = fileError("write", path, put.code);
  if (!err) {
    if (const int code = f.flushToDisk()) err = fileError(diskFlushName, path, code);
  }
  // The file is closed even after a failed step, but that earlier error is kept.
  if (const int code = f.close(); code && !err) err = fileError("close", path, code);
  // A failed open has already returned, so this removes only a file created by this call.
  if (err && mustBeNew) removeFileAt(path);
  return err;
}

Error replaceFile(const std::string& from, const std::string& to) {
  if (const int code = renameOver(from, to))
    return Error("rename " + from + " " + to + ": " + platformErrorText(code));
  return {};
}

}  // namespace skarvell
