#include "connectors/win_pty_pipe.hpp"

#include <algorithm>
#include <limits>

namespace skarvell {

pipeFile::pipeFile(ownedHandle handle, std::string name)
    : name_(std::move(name)), handle_(std::move(handle)) {}

pipeFile::~pipeFile() { Close(); }

HANDLE pipeFile::enter() {
  std::lock_guard lock(mu_);
  if (closing_ || !handle_) return nullptr;
  busy_.push_back(GetCurrentThreadId());
  return handle_.get();
}

void pipeFile::leave() {
  std::lock_guard lock(mu_);
  busy_.erase(std::find(busy_.begin(), busy_.end(), GetCurrentThreadId()));
  if (closing_ && busy_.empty()) handle_.reset();
}

Error pipeFile::failure(const char* op, DWORD code) const {
  if (code == ERROR_OPERATION_ABORTED)
    return Error(std::string(op) + " " + name_ + ": file already closed", ErrorKind::closed);
  return Error(std::string(op) + " " + name_ + ": " + platformErrorText(static_cast<int>(code)));
}

IoResult pipeFile::Read(std::span<char> buf) {
  if (buf.empty()) return {};
  const HANDLE h = enter();
  if (!h) return {0, failure("read", ERROR_OPERATION_ABORTED)};
  const DWORD want = static_cast<DWORD>(
      std::min<std::size_t>(buf.size(), std::numeric_limits<DWORD>::max()));
  DWORD got = 0;
  const BOOL ok = ReadFile(h, buf.data(), want, &got, nullptr);
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  leave();
  if (ok && got > 0) return {got, {}};
  // The writing side has closed its end: the stream is over.
  if (ok || code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return {0, Error::endOfStream()};
  return {0, failure("read", code)};
}

IoResult pipeFile::Write(std::string_view data) {
  const HANDLE h = enter();
  if (!h) return {0, failure("write", ERROR_OPERATION_ABORTED)};
  std::size_t done = 0;
  DWORD code = ERROR_SUCCESS;
  while (done < data.size()) {
    const DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(data.size() - done, std::numeric_limits<DWORD>::max()));
    DWORD wrote = 0;
    if (!WriteFile(h, data.data() + done, chunk, &wrote, nullptr)) {
      code = GetLastError();
      break;
    }
    done += wrote;
  }
  leave();
  if (code != ERROR_SUCCESS) return {done, failure("write", code)};
  return {done, {}};
}

void pipeFile::Close() {
  std::lock_guard lock(mu_);
  if (closing_) return;
  closing_ = true;
  if (busy_.empty()) {
    handle_.reset();
    return;
  }
  // The threads are inside a call on the handle and cannot leave it without
  // this lock, so their ids are still theirs.
  for (DWORD id : busy_) {
    ownedHandle thread(OpenThread(THREAD_TERMINATE, FALSE, id));
    if (thread) CancelSynchronousIo(thread.get());
  }
}

}  // namespace skarvell
