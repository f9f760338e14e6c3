#include "ftp/local_file.hpp"

#include <algorithm>

#ifdef _WIN32
#include "common/wide_text_win.hpp"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace skarvell {
namespace {

#ifdef _WIN32
using nativeHandle = HANDLE;
const nativeHandle noHandle = INVALID_HANDLE_VALUE;
int lastError() { return static_cast<int>(GetLastError()); }

#else
using nativeHandle = int;
const nativeHandle noHandle = -1;
int lastError() { return errno; }
#endif

Error fileError(const char* op, const std::string& path, int code) {
  return Error(std::string(op) + " " + path + ": " + platformErrorText(code));
}

}  // namespace

struct localFile::Handle {
  nativeHandle h = noHandle;
  ~Handle() { close(); }
  bool close() {
    if (h == noHandle) return true;
#ifdef _WIN32
    const bool ok = CloseHandle(h) != 0;
#else
    const bool ok = ::close(h) == 0;
#endif
    h = noHandle;
    return ok;
  }
};

localFile::localFile(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

localFile::~localFile() = default;

Result<std::unique_ptr<localFile>> localFile::openRead(const std::string& path) {
  auto handle = std::make_unique<Handle>();
#ifdef _WIN32
  handle->h = CreateFileW(widenText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
  do handle->h = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (handle->h < 0 && errno == EINTR);
#endif
  if (handle->h == noHandle) return {nullptr, fileError("open", path, lastError())};
#ifndef _WIN32
  struct stat st {};
  if (fstat(handle->h, &st) == 0 && S_ISDIR(st.st_mode))
    return {nullptr, Error("open " + path + ": is a directory")};
#endif
  return {std::unique_ptr<localFile>(new localFile(path, std::move(handle))), {}};
}

Result<std::unique_ptr<localFile>> localFile::createNew(const std::string& path,
                                                       const std::string& shownAs) {
  const std::string& name = shownAs.empty() ? path : shownAs;
  auto handle = std::make_unique<Handle>();
#ifdef _WIN32
  handle->h = CreateFileW(widenText(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
  do handle->h = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  while (handle->h < 0 && errno == EINTR);
#endif
  if (handle->h == noHandle) return {nullptr, fileError("open", name, lastError())};
  return {std::unique_ptr<localFile>(new localFile(name, std::move(handle))), {}};
}

IoResult localFile::Read(std::span<char> buf) {
  if (handle_->h == noHandle) return {0, Error("read " + path_ + ": file already closed")};
  if (buf.empty()) return {};
  const std::size_t want = std::min<std::size_t>(buf.size(), 1u << 30);
#ifdef _WIN32
  DWORD got = 0;
  if (!ReadFile(handle_->h, buf.data(), static_cast<DWORD>(want), &got, nullptr))
    return {0, fileError("read", path_, lastError())};
  if (got == 0) return {0, Error::endOfStream()};
  return {got, {}};
#else
  for (;;) {
    const ssize_t n = ::read(handle_->h, buf.data(), want);
    if (n > 0) return {static_cast<std::size_t>(n), {}};
    if (n == 0) return {0, Error::endOfStream()};
    if (errno != EINTR) return {0, fileError("read", path_, errno)};
  }
#endif
}

IoResult localFile::Write(std::string_view data) {
  if (handle_->h == noHandle) return {0, Error("write " + path_ + ": file already closed")};
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t want = std::min<std::size_t>(data.size() - done, 1u << 30);
#ifdef _WIN32
    DWORD put = 0;
    if (!WriteFile(handle_->h, data.data() + done, static_cast<DWORD>(want), &put, nullptr))
      return {done, fileError("write", path_, lastError())};
    done += put;
#else
    const ssize_t n = ::write(handle_->h, data.data() + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {done, fileError("write", path_, errno)};
    }
    done += static_cast<std::size_t>(n);
#endif
  }
  return {done, {}};
}

Error localFile::Close() {
  if (!handle_->close()) return fileError("close", path_, lastError());
  return {};
}

Error localFile::sync() {
  if (handle_->h == noHandle) return Error("flush " + path_ + ": file already closed");
#ifdef _WIN32
  if (!FlushFileBuffers(handle_->h)) return fileError("flush", path_, lastError());
#else
  if (::fsync(handle_->h) != 0) return fileError("fsync", path_, errno);
#endif
  return {};
}

Error removeFile(const std::string& path) {
#ifdef _WIN32
  if (!DeleteFileW(widenText(path).c_str())) return fileError("remove", path, lastError());
#else
  if (::unlink(path.c_str()) != 0) return fileError("remove", path, errno);
#endif
  return {};
}

Error moveOverLocalFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (!MoveFileExW(widenText(from).c_str(), widenText(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fileError("rename", to, lastError());
#else
  if (::rename(from.c_str(), to.c_str()) != 0) return fileError("rename", to, errno);
  // The folder holds the new name: flushing it makes the rename itself durable.
  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // a folder that cannot be flushed leaves the rename done all the same
    ::close(dir);
  }
#endif
  return {};
}

bool localPathExists(const std::string& path) {
#ifdef _WIN32
  return GetFileAttributesW(widenText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
#endif
}

bool isFolder(const std::string& path) {
#ifdef _WIN32
  const DWORD a = GetFileAttributesW(widenText(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

}  // namespace skarvell
