/*
 * Does the file work with POSIX calls and hands errno back as a plain number. PlatformFile keeps
 * its descriptor in a Native object, whose OwnedFd closes it on destruction or when another file
 * takes its place. The free functions work on paths alone and need no open file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/file_ops.hpp"
#include "common/paths.hpp"

namespace skarvell {
namespace {

// The one owner of a file descriptor in the file kit.
class OwnedFd {
public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : descriptor(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { close(); }
  bool valid() const { return descriptor >= 0; }
  int get() const { return descriptor; }
  void reset(int fd) {
    close();
    descriptor = fd;
  }
  // 0 or errno of the close.
  int close() {
    if (!valid()) return 0;
    // The descriptor is given up before the close, whatever that returns: closing the same number
    // again could hit a file opened since.
    const int rc = ::close(std::exchange(descriptor, -1));
    return rc == 0 ? 0 : errno;
  }

private:
  int descriptor = -1;
};

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

const char* const diskFlushName = "fsync";

struct PlatformFile::Native {
  OwnedFd fd;
};

PlatformFile::PlatformFile() : native(std::make_unique<Native>()) {}
PlatformFile::~PlatformFile() = default;
PlatformFile::PlatformFile(PlatformFile&&) noexcept = default;
PlatformFile& PlatformFile::operator=(PlatformFile&&) noexcept = default;

int PlatformFile::open(const std::string& path, const FileOpening& how) {
  // A moved-from PlatformFile has no Native, so it gets a new one here before it can hold a file
  // again.
  if (!native) native = std::make_unique<Native>();
  int flags = O_CLOEXEC;
  switch (how.access) {
    case FileAccess::read: flags |= O_RDONLY; break;
    case FileAccess::readWrite: flags |= O_RDWR; break;
    case FileAccess::write: flags |= O_WRONLY; break;
  }
  switch (how.creation) {
    case FileCreation::openExisting: break;
    // O_EXCL makes the open fail with EEXIST when the name is taken, so an existing file is never
    // touched.
    case FileCreation::mustBeNew: flags |= O_CREAT | O_EXCL; break;
    case FileCreation::createOrTruncate: flags |= O_CREAT | O_TRUNC; break;
  }
  int fd;
  do fd = ::open(path.c_str(), flags, static_cast<mode_t>(how.newFileMode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // errno is saved first, because closing the file held before could overwrite it.
    const int code = errno;
    native->fd.reset(-1);
    return code;
  }
  native->fd.reset(fd);
  return 0;
}

bool PlatformFile::isOpen() const { return native && native->fd.valid(); }

bool PlatformFile::isFolder() const {
  struct stat st {};
  return isOpen() && fstat(native->fd.get(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileTransfer PlatformFile::readSome(std::span<char> buf) {
  if (!isOpen()) return {0, EBADF};
  const std::size_t want = std::min<std::size_t>(buf.size(), 1u << 30);
  for (;;) {
    const ssize_t n = ::read(native->fd.get(), buf.data(), want);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

FileTransfer PlatformFile::writeAll(std::string_view data) {
  if (!isOpen()) return {0, EBADF};
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t want = std::min<std::size_t>(data.size() - done, 1u << 30);
    // A write that returns 0 sets no errno. Clearing it keeps an older code from being reported,
    // and errnoOr then supplies EIO.
    errno = 0;
    const ssize_t n = ::write(native->fd.get(), data.data() + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {done, errnoOr(EIO)};
    done += static_cast<std::size_t>(n);
  }
  return {done, 0};
}

int PlatformFile::flushToDisk() {
  if (!isOpen()) return EBADF;
  return ::fsync(native->fd.get()) == 0 ? 0 : errno;
}

int PlatformFile::close() { return native ? native->fd.close() : 0; }

bool isMissingCode(int code) { return code == ENOENT || code == ENOTDIR; }

int removeFileAt(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int renameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  // The folder holds the new name: flushing it makes the rename itself
  // durable. A folder that cannot be flushed leaves the rename done all the same.
  const std::string folder = parentFolder(to);
  // An empty parent stands for the current folder.
  OwnedFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return 0;
}

int makeFolders(const std::string& path) {
  if (isFolder(path)) return 0;
  const std::string parent = parentFolder(path);
  // Parents are made first: with only a present, a/b/c makes a/b and then a/b/c. A path that is
  // its own parent ends the recursion.
  if (!parent.empty() && parent != path) {
    if (const int code = makeFolders(parent)) return code;
  }
  if (::mkdir(path.c_str(), 0700) == 0) return 0;
  // Another process may have made the folder since the first check, so a failed mkdir still
  // succeeds if a folder stands there now. The code is saved because isFolder can change errno.
  const int code = errno;
  return isFolder(path) ? 0 : code;
}

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool nameTaken(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, where stat would fail if its target is gone.
  return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace skarvell
