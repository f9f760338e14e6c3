#pragma once
// The platform's file primitives, once for every folder that keeps files:
// open, read, write, flush to the disk, rename over with the new name made
// durable, remove, and the few questions about what stands at a path. Paths
// are UTF-8. Failures come back as the system's error code (0 for success),
// so that each caller words its own message; fileError() gives the usual one.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

enum class FileAccess { read, readWrite, write };
enum class FileCreation { openExisting, mustBeNew, createOrTruncate };
// Who else may open the file while it is open here (the Windows share mode;
// POSIX has no such lock and ignores it).
enum class FileSharing { none, read, readWrite, readWriteDelete };

struct FileOpening {
  FileAccess access = FileAccess::read;
  FileCreation creation = FileCreation::openExisting;
  FileSharing sharing = FileSharing::readWrite;
  // Permission bits of a file created here, before the process's umask
  // (POSIX only).
  unsigned newFileMode = 0666;
};

// Bytes moved and the system's error code (0 when none).
struct FileTransfer {
  std::size_t count = 0;
  int code = 0;
};

// One open file, closed when destroyed. Its system handle stays inside the
// platform files.
class PlatformFile {
public:
  PlatformFile();
  ~PlatformFile();
  PlatformFile(PlatformFile&&) noexcept;
  PlatformFile& operator=(PlatformFile&&) noexcept;
  PlatformFile(const PlatformFile&) = delete;
  PlatformFile& operator=(const PlatformFile&) = delete;

  // Opens the path; 0 or the error code. Closes a file held before.
  int open(const std::string& path, const FileOpening& how);
  bool isOpen() const;
  // True when what is open is a folder (POSIX opens folders for reading).
  bool isFolder() const;

  // One read of at most 1 GiB; a count of 0 with code 0 is the end of the file.
  FileTransfer readSome(std::span<char> buf);
  // Writes all the bytes, in pieces of at most 1 GiB; on failure the count
  // says how many went out. A write that moves nothing is a failure.
  FileTransfer writeAll(std::string_view data);
  // Waits until what was written is on the disk itself, not only in the
  // system's cache.
  int flushToDisk();
  // Closes the file; closing a closed file succeeds.
  int close();

  struct Native;

private:
  std::unique_ptr<Native> native;
};

// The name of the flush call in error texts ("flush" on Windows, "fsync"
// elsewhere).
extern const char* const diskFlushName;

// "<op> <path>: <the system's text for code>".
Error fileError(std::string_view op, std::string_view path, int code);

// True when the code says nothing stands at the path, or a folder on the way
// is missing.
bool isMissingCode(int code);

int removeFileAt(const std::string& path);
// Renames from over to, replacing a file that exists under that name; the new
// name is on the disk when this returns (the data must be flushed before).
int renameOver(const std::string& from, const std::string& to);
// Creates the folder and any missing parents, owner-only where the platform
// has permission bits (0700). Succeeds when the folder exists already.
int makeFolders(const std::string& path);

// True when a file or folder can be reached at the path (a link is followed).
bool pathExists(const std::string& path);
// True when anything stands under the name, a dangling link included.
bool nameTaken(const std::string& path);
bool isFolder(const std::string& path);

}  // namespace skarvell
