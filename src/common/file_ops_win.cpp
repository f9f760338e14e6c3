/*
 * Does the file work with the wide Windows calls, converting each UTF-8 path on the way in and
 * returning GetLastError codes as plain numbers. PlatformFile keeps its handle in a Native object.
 * The free functions work on paths, and those that ask what stands there all rest on one attribute
 * query.
 */
#include <algorithm>

#include "common/file_ops.hpp"
#include "common/owned_handle_win.hpp"
#include "common/paths.hpp"
#include "common/wide_text_win.hpp"

namespace skarvell {
namespace {

// Call this right after the failing call, since another system call in between can replace the
// code.
int lastCode() { return static_cast<int>(GetLastError()); }

DWORD shareMode(FileSharing sharing) {
  switch (sharing) {
    case FileSharing::none: return 0;
    case FileSharing::read: return FILE_SHARE_READ;
    case FileSharing::readWrite: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case FileSharing::readWriteDelete: return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  }
  // Reached only with a value outside the enum; 0 shares nothing, the strictest mode.
  return 0;
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(widenText(path).c_str()); }

bool isFolderAttributes(DWORD a) {
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

const char* const diskFlushName = "flush";

struct PlatformFile::Native {
  OwnedHandle h;
};

PlatformFile::PlatformFile() : native(std::make_unique<Native>()) {}
PlatformFile::~PlatformFile() = default;
PlatformFile::PlatformFile(PlatformFile&&) noexcept = default;
PlatformFile& PlatformFile::operator=(PlatformFile&&) noexcept = default;

int PlatformFile::open(const std::string& path, const FileOpening& how) {
  if (!native) native = std::make_unique<Native>();
  DWORD access = 0;
  switch (how.access) {
    case FileAccess::read: access = GENERIC_READ; break;
    case FileAccess::readWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    case FileAccess::write: access = GENERIC_WRITE; break;
  }
  DWORD creation = OPEN_EXISTING;
  switch (how.creation) {
    case FileCreation::openExisting: creation = OPEN_EXISTING; break;
    case FileCreation::mustBeNew: creation = CREATE_NEW; break;
    case FileCreation::createOrTruncate: creation = CREATE_ALWAYS; break;
  }
  // CreateFileW runs before reset takes its result, so a file held before is still open during the
  // call and its share mode applies.
  native->h.reset(CreateFileW(widenText(path).c_str(), access, shareMode(how.sharing), nullptr,
                               creation, FILE_ATTRIBUTE_NORMAL, nullptr));
  return native->h ? 0 : lastCode();
}

bool PlatformFile::isOpen() const { return native && native->h.valid(); }

// CreateFileW does not open a folder without FILE_FLAG_BACKUP_SEMANTICS, so
// what is open is never one.
bool PlatformFile::isFolder() const { return false; }

FileTransfer PlatformFile::readSome(std::span<char> buf) {
  if (!isOpen()) return {0, ERROR_INVALID_HANDLE};
  // The cap keeps the size within the DWORD that ReadFile takes: a 5 GiB buffer asks for 1 GiB.
  const std::size_t want = std::min<std::size_t>(buf.size(), 1u << 30);
  DWORD got = 0;
  if (!ReadFile(native->h.get(), buf.data(), static_cast<DWORD>(want), &got, nullptr))
    return {0, lastCode()};
  return {got, 0};
}

FileTransfer PlatformFile::writeAll(std::string_view data) {
  if (!isOpen()) return {0, ERROR_INVALID_HANDLE};
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t want = std::min<std::size_t>(data.size() - done, 1u << 30);
    DWORD put = 0;
    if (!WriteFile(native->h.get(), data.data() + done, static_cast<DWORD>(want), &put, nullptr))
      return {done, lastCode()};
    // A write that succeeds but moves nothing would repeat forever, and it leaves no error to
    // fetch, so a code is supplied.
    if (put == 0) return {done, ERROR_WRITE_FAULT};
    done += put;
  }
  return {done, 0};
}

int PlatformFile::flushToDisk() {
  if (!isOpen()) return ERROR_INVALID_HANDLE;
  // FlushFileBuffers needs a handle with write access, so a file opened with FileAccess::read
  // fails here.
  return FlushFileBuffers(native->h.get()) ? 0 : lastCode();
}

int PlatformFile::close() {
  if (!isOpen()) return 0;
  // The handle is released first so that its owner does not close it a second time, and the result
  // of the close can be reported.
  return CloseHandle(native->h.release()) ? 0 : lastCode();
}

bool isMissingCode(int code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

int removeFileAt(const std::string& path) {
  return DeleteFileW(widenText(path).c_str()) ? 0 : lastCode();
}

// MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
int renameOver(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
  return MoveFileExW(widenText(from).c_str(), widenText(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastCode();
}

int makeFolders(const std::string& path) {
  if (isFolderAttributes(attributesOf(path))) return 0;
  const std::string parent = parentFolder(path);
  // Stop at a drive ("C:") or a root; CreateDirectoryW reports what is wrong there.
  if (!parent.empty() && parent != path && parent.back() != ':') {
    if (const int code = makeFolders(parent)) return code;
  }
  if (CreateDirectoryW(widenText(path).c_str(), nullptr)) return 0;
  // The code is saved before the attribute query can replace it. A folder that another process
  // made in the meantime counts as success.
  const int code = lastCode();
  return isFolderAttributes(attributesOf(path)) ? 0 : code;
}

bool pathExists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

// The attribute query reads a link's own entry without following it, so a dangling link counts as
// taken.
bool nameTaken(const std::string& path) { return pathExists(path); }

bool isFolder(const std::string& path) { return isFolderAttributes(attributesOf(path)); }

}  // namespace skarvell
