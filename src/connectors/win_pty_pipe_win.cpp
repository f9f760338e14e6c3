/*
 * Runs blocking pipe calls that another thread can interrupt. read and write bracket their system
 * calls with enter and leave, which list the calling thread in busy under the lock, while the call
 * itself runs outside it so that close can get in. The handle is released by close when busy is
 * empty, otherwise by the last leave.
 */
#include "connectors/win_pty_pipe.hpp"

#include <algorithm>
#include <limits>

namespace skarvell {

PipeFile::PipeFile(OwnedHandle handle, std::string name)
    : nameText(std::move(name)), owned(std::move(handle)) {}

PipeFile::~PipeFile() { close(); }

HANDLE PipeFile::enter() {
  std::lock_guard lock(mu);
  if (closing || !owned) return nullptr;
  busy.push_back(GetCurrentThreadId());
  return owned.get();
}

void PipeFile::leave() {
  std::lock_guard lock(mu);
  busy.erase(std::find(busy.begin(), busy.end(), GetCurrentThreadId()));
  if (closing && busy.empty()) owned.reset();
}

Error PipeFile::failure(const char* op, DWORD code) const {
  // Both a call cancelled by close and one begun after it arrive here with this code, so callers
  // see one kind of error.
  if (code == ERROR_OPERATION_ABORTED)
    return Error(std::string(op) + " " + nameText + ": file already closed", ErrorKind::closed);
  return Error(std::string(op) + " " + nameText + ": " + platformErrorText(static_cast<int>(code)));
}

IoResult PipeFile::read(std::span<char> buf) {
  // Returns early because a successful read of zero bytes would be reported below as the end of
  // the stream.
  if (buf.empty()) return {};
  const HANDLE h = enter();
  if (!h) return {0, failure("read", ERROR_OPERATION_ABORTED)};
  const DWORD want = static_cast<DWORD>(
      std::min<std::size_t>(buf.size(), std::numeric_limits<DWORD>::max()));
  DWORD got = 0;
  const BOOL ok = ReadFile(h, buf.data(), want, &got, nullptr);
  // Taken before leave, whose locking and possible handle release could overwrite the thread's
  // last error.
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  leave();
  if (ok && got > 0) return {got, {}};
  // The writing side has closed its end: the stream is over.
  if (ok || code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return {0, Error::endOfStream()};
  return {0, failure("read", code)};
}

IoResult PipeFile::write(std::string_view data) {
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
  // A failure partway still reports the bytes already written.
  if (code != ERROR_SUCCESS) return {done, failure("write", code)};
  return {done, {}};
}

void PipeFile::close() {
  std::lock_guard lock(mu);
  if (closing) return;
  closing = true;
  if (busy.empty()) {
    owned.reset();
    return;
  }
  // The threads are inside a call on the handle and cannot leave it without
  // this lock, so their ids are still theirs.
  for (DWORD id : busy) {
    OwnedHandle thread(OpenThread(THREAD_TERMINATE, FALSE, id));
    if (thread) CancelSynchronousIo(thread.get());
  }
}

}  // namespace skarvell
