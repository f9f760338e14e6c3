#include "profiles/profile_files.hpp"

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

Error lastError(const char* op, const std::string& path) {
  const DWORD code = GetLastError();
  return Error(std::string(op) + " " + path + ": " + platformErrorText(static_cast<int>(code)));
}

class fileHandle {
public:
  explicit fileHandle(HANDLE h) : h_(h) {}
  fileHandle(const fileHandle&) = delete;
  fileHandle& operator=(const fileHandle&) = delete;
  ~fileHandle() { close(); }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE h_;
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

#else

Error lastError(const char* op, const std::string& path) {
  return Error(std::string(op) + " " + path + ": " + platformErrorText(errno));
}

class fileHandle {
public:
  explicit fileHandle(int fd) : fd_(fd) {}
  fileHandle(const fileHandle&) = delete;
  fileHandle& operator=(const fileHandle&) = delete;
  ~fileHandle() { close(); }
  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  bool close() {
    if (!valid()) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

private:
  int fd_;
};

bool isSeparator(char c) { return c == '/'; }

bool isFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

#endif

}  // namespace

std::string parentFolder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isSeparator(path[end - 1])) --end;  // drop the last name
  if (end == 0) return {};
  std::size_t keep = end;
  while (keep > 1 && isSeparator(path[keep - 1])) --keep;  // drop its separators
  return path.substr(0, keep);
}

#ifdef _WIN32

fileRead readWholeFile(const std::string& path) {
  fileHandle f(CreateFileW(widenText(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) {
    const DWORD code = GetLastError();
    const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    SetLastError(code);
    return {{}, lastError("open", path), missing};
  }
  fileRead out;
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f.get(), buffer, sizeof buffer, &got, nullptr)) return {{}, lastError("read", path)};
    if (got == 0) break;
    out.bytes.append(buffer, got);
  }
  return out;
}

bool pathExists(const std::string& path) {
  return GetFileAttributesW(widenText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Error makeFolders(const std::string& path) {
  const std::wstring wide = widenText(path);
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
  const std::string parent = parentFolder(path);
  // Stop at a drive ("C:") or a root; CreateDirectoryW reports what is wrong there.
  if (!parent.empty() && parent != path && parent.back() != ':') {
    if (Error err = makeFolders(parent)) return err;
  }
  if (CreateDirectoryW(wide.c_str(), nullptr)) return {};
  const Error err = lastError("mkdir", path);
  const DWORD now = GetFileAttributesW(wide.c_str());
  if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return err;
}

Error writeFileSynced(const std::string& path, std::string_view bytes, fileCreation how) {
  const std::wstring wide = widenText(path);
  fileHandle f(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr,
                           how == fileCreation::mustBeNew ? CREATE_NEW : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) return lastError("open", path);
  Error err;
  std::size_t done = 0;
  while (!err && done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
    DWORD wrote = 0;
    if (!WriteFile(f.get(), bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
      err = lastError("write", path);
    done += wrote;
  }
  if (!err && !FlushFileBuffers(f.get())) err = lastError("flush", path);
  if (!f.close() && !err) err = lastError("close", path);
  if (err && how == fileCreation::mustBeNew) DeleteFileW(wide.c_str());
  return err;
}

Error replaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExW(widenText(from).c_str(), widenText(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  const DWORD code = GetLastError();
  return Error("rename " + from + " " + to + ": " + platformErrorText(static_cast<int>(code)));
}

#else

fileRead readWholeFile(const std::string& path) {
  fileHandle f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.valid()) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return {{}, lastError("open", path), missing};
  }
  fileRead out;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(f.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {{}, lastError("read", path)};  // EISDIR for a folder
    }
    if (got == 0) break;
    out.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

bool pathExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

Error makeFolders(const std::string& path) {
  if (isFolder(path)) return {};
  const std::string parent = parentFolder(path);
  if (!parent.empty() && parent != path) {
    if (Error err = makeFolders(parent)) return err;
  }
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  const Error err = lastError("mkdir", path);
  return isFolder(path) ? Error() : err;
}

Error writeFileSynced(const std::string& path, std::string_view bytes, fileCreation how) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                    (how == fileCreation::mustBeNew ? O_EXCL : O_TRUNC);
  fileHandle f(::open(path.c_str(), flags, 0600));
  if (!f.valid()) return lastError("open", path);
  Error err;
  std::size_t done = 0;
  while (!err && done < bytes.size()) {
    const ssize_t wrote = ::write(f.get(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) err = lastError("write", path);
    else done += static_cast<std::size_t>(wrote);
  }
  if (!err && ::fsync(f.get()) != 0) err = lastError("fsync", path);
  if (!f.close() && !err) err = lastError("close", path);
  if (err && how == fileCreation::mustBeNew) ::unlink(path.c_str());
  return err;
}

Error replaceFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return Error("rename " + from + " " + to + ": " + platformErrorText(errno));
  // Make the new name itself durable; the data already is.
  const std::string folder = parentFolder(to);
  fileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

#endif

}  // namespace skarvell
