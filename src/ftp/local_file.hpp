#pragma once
// Local files for transfers: a file handle as a ByteStream (closed when
// destroyed), and the removal and rename downloads need, worded for the
// transfer's messages. Paths are UTF-8; the primitives are in common/file_ops.
#include <memory>
#include <string>

#include "common/byte_stream.hpp"
#include "common/error.hpp"

namespace skarvell {

class LocalFile final : public ByteStream {
public:
  // Opens an existing file for reading only; a folder is refused.
  static Result<std::unique_ptr<LocalFile>> openRead(const std::string& path);
  // Creates a file that does not exist yet, for reading and writing, with
  // permission bits 0666 before the platform's own restrictions. Errors name
  // the file as shownAs (the path itself when empty).
  static Result<std::unique_ptr<LocalFile>> createNew(const std::string& path,
                                                      const std::string& shownAs = {});

  ~LocalFile() override;
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  // At the end of the file Read returns 0 bytes and the end-of-stream error.
  IoResult Read(std::span<char> buf) override;
  IoResult Write(std::string_view data) override;
  // Closes the handle; the error of the platform's close, if any.
  Error Close() override;
  // Waits until what was written is on the disk itself, not only in the
  // system's cache, so that a crash or power cut after it cannot lose it.
  Error sync();

  struct Handle;

private:
  LocalFile(std::string path, std::unique_ptr<Handle> handle);
  std::string pathName;
  std::unique_ptr<Handle> owned;
};

Error removeFile(const std::string& path);
// Renames from over to, replacing a file that exists under that name. The new
// name is on the disk when this returns.
Error moveOverLocalFile(const std::string& from, const std::string& to);

}  // namespace skarvell
