// A COM port as a terminal stream. The port is opened for overlapped I/O so
// that a read can wait for data while typed text is written (the system
// serializes synchronous I/O on one handle, which would hold every write
// behind the waiting read), and so that Close ends a waiting read or write
// at once.
#include <algorithm>
#include <mutex>
#include <string_view>

#include "common/owned_handle_win.hpp"
#include "common/wide_text_win.hpp"
#include "connectors/serial_break_win.hpp"
#include "connectors/serial_platform.hpp"

namespace skarvell {

SerialBreakCalls serialBreakCalls;

namespace {

constexpr DWORD largestTransfer = 1u << 30;
constexpr DWORD idlePause = 10;  // ms before a read that came back empty is tried again

class SerialStream final : public ByteStream {
public:
  SerialStream(OwnedHandle file, OwnedHandle closed, OwnedHandle readDone, OwnedHandle writeDone,
               std::string path)
      : openFile(std::move(file)),
        isClosed(std::move(closed)),
        readDoneEvent(std::move(readDone)),
        writeDoneEvent(std::move(writeDone)),
        pathName(std::move(path)) {}

  IoResult Read(std::span<char> buf) override;
  IoResult Write(std::string_view data) override;
  Error Close() override;
  // Holds the line in its break state, between two writes; the wait is the
  // caller's (the pane's input worker), and Close cuts it short.
  Error Break() override;

private:
  // Keeps the port's handle open for one read or write: Close releases the
  // handle only once no operation uses it any more.
  class HandleUse {
  public:
    explicit HandleUse(SerialStream& s) : stream(s) {
      std::lock_guard lock(stream.mu);
      if (!stream.isClosing) {
        ++stream.users;
        openFile = stream.openFile.get();
      }
    }
    ~HandleUse() {
      if (!openFile) return;
      std::lock_guard lock(stream.mu);
      if (--stream.users == 0 && stream.isClosing) stream.openFile.reset();
    }
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;
    HANDLE file() const { return openFile; }

  private:
    SerialStream& stream;
    HANDLE openFile = nullptr;
  };

  struct Outcome {
    DWORD bytes = 0;
    DWORD error = 0;
  };

  Outcome transfer(HANDLE file, HANDLE done, bool reading, char* data, DWORD size);
  bool closing();
  bool lineAbort(DWORD code);
  bool pauseUnlessClosed();  // false when Close came during the pause
  Error closedError(const char* op) const {
    return Error(std::string(op) + " " + pathName + ": file already closed", ErrorKind::closed);
  }
  Error failure(const char* op, DWORD code);

  std::mutex mu;  // guards openFile, users and isClosing
  OwnedHandle openFile;
  int users = 0;
  bool isClosing = false;
  const OwnedHandle isClosed;     // manual-reset event, set by Close
  const OwnedHandle readDoneEvent;   // completion events of the one read and the one write
  const OwnedHandle writeDoneEvent;  // that may be under way at a time
  const std::string pathName;
  std::mutex readMu;   // one read at a time
  std::mutex writeMu;  // one write at a time, so that each reaches the line whole
};

// Bytes received and waiting in the driver. Asking also clears a line error
// that would otherwise stop further reads on a port set to abort on errors.
DWORD queuedBytes(HANDLE file) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(file, &errors, &status)) return 0;
  return status.cbInQue;
}

SerialStream::Outcome SerialStream::transfer(HANDLE file, HANDLE done, bool reading, char* data,
                                             DWORD size) {
  OVERLAPPED ov{};
  ov.hEvent = done;
  const BOOL started = reading ? ReadFile(file, data, size, nullptr, &ov)
                               : WriteFile(file, data, size, nullptr, &ov);
  if (!started) {
    const DWORD code = GetLastError();
    if (code != ERROR_IO_PENDING) return {0, code};
    HANDLE waits[2] = {done, isClosed.get()};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
      CancelIoEx(file, &ov);
  }
  // Waits for the operation's end (a cancelled one ends at once), since ov
  // and the buffer must outlive it.
  DWORD moved = 0;
  if (!GetOverlappedResult(file, &ov, &moved, TRUE)) return {moved, GetLastError()};
  return {moved, 0};
}

bool SerialStream::closing() {
  std::lock_guard lock(mu);
  return isClosing;
}

// A port set to abort on line errors (framing, overrun, parity) ends the
// read under way with this code; the next ClearCommError lets reads go on.
// Aborts that Close caused are told apart by the closing flag.
bool SerialStream::lineAbort(DWORD code) {
  return code == ERROR_OPERATION_ABORTED && !closing();
}

bool SerialStream::pauseUnlessClosed() {
  return WaitForSingleObject(isClosed.get(), idlePause) != WAIT_OBJECT_0;
}

Error SerialStream::failure(const char* op, DWORD code) {
  if (closing()) return closedError(op);
  // A read learns this way that the line went away (a vanished device, a
  // closed pipe).
  const bool ended = code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF;
  if (ended && std::string_view(op) == "read") return Error::endOfStream();
  return Error(std::string(op) + " " + pathName + ": " + platformErrorText(static_cast<int>(code)));
}

IoResult SerialStream::Read(std::span<char> buf) {
  if (buf.empty()) return {};
  std::lock_guard serial(readMu);
  HandleUse use(*this);
  if (!use.file()) return {0, closedError("read")};
  const DWORD room = static_cast<DWORD>(std::min<std::size_t>(buf.size(), largestTransfer));
  for (;;) {
    // Only what is queued is asked for: the port may have no read time-outs,
    // and a longer read would then wait until its whole count had come. With
    // nothing queued, a one-byte read waits for the next byte, and whatever
    // came with it is fetched right after.
    const DWORD waiting = queuedBytes(use.file());
    const DWORD want = waiting > 0 ? std::min(waiting, room) : 1;
    const Outcome got = transfer(use.file(), readDoneEvent.get(), true, buf.data(), want);
    if (got.error && !lineAbort(got.error)) return {got.bytes, failure("read", got.error)};
    if (got.error || got.bytes == 0) {
      // A line error aborted the read, or a read time-out that the port's
      // settings left in place ran out: try again shortly.
      if (!pauseUnlessClosed()) return {0, closedError("read")};
      continue;
    }
    std::size_t total = got.bytes;
    if (waiting == 0 && room > 1) {
      const DWORD more = queuedBytes(use.file());
      if (more > 0) {
        const Outcome rest =
            transfer(use.file(), readDoneEvent.get(), true, buf.data() + 1, std::min(more, room - 1));
        total += rest.bytes;
        if (rest.error && !lineAbort(rest.error)) return {total, failure("read", rest.error)};
      }
    }
    return {total, {}};
  }
}

IoResult SerialStream::Write(std::string_view data) {
  if (data.empty()) return {};
  std::lock_guard serial(writeMu);
  HandleUse use(*this);
  if (!use.file()) return {0, closedError("write")};
  std::size_t sent = 0;
  while (sent < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - sent, largestTransfer));
    // WriteFile does not change the bytes; the cast only meets its signature.
    char* from = const_cast<char*>(data.data() + sent);
    const Outcome put = transfer(use.file(), writeDoneEvent.get(), false, from, chunk);
    sent += put.bytes;
    if (put.error) return {sent, failure("write", put.error)};
    // A write time-out that the port's settings left in place ran out.
    if (put.bytes == 0) return {sent, Error("write " + pathName + ": i/o timeout", ErrorKind::timeout)};
  }
  return {sent, {}};
}

Error SerialStream::Break() {
  std::lock_guard serial(writeMu);
  HandleUse use(*this);
  if (!use.file()) return closedError("break");
  if (!serialBreakCalls.setBreak(use.file())) return failure("break", GetLastError());
  WaitForSingleObject(isClosed.get(), serialBreakMilliseconds);
  if (!serialBreakCalls.clearBreak(use.file())) return failure("break", GetLastError());
  return {};
}

Error SerialStream::Close() {
  std::lock_guard lock(mu);
  if (isClosing) return {};
  isClosing = true;
  // Wakes a waiting read or write, which cancels its operation; the handle
  // goes with the last operation, or now if none is under way.
  SetEvent(isClosed.get());
  if (users == 0) openFile.reset();
  return {};
}

}  // namespace

Result<std::shared_ptr<ByteStream>> openSerialDevice(const SerialSettings& settings) {
  const std::string path = serialDevicePath(settings);
  const auto openError = [&path] {
    const DWORD code = GetLastError();
    return Error("open " + path + ": " + platformErrorText(static_cast<int>(code)));
  };
  OwnedHandle file(CreateFileW(widenText(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (!file.valid()) return {nullptr, openError()};
  OwnedHandle closed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OwnedHandle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OwnedHandle writeDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!closed.valid() || !readDone.valid() || !writeDone.valid()) return {nullptr, openError()};
  return {std::make_shared<SerialStream>(std::move(file), std::move(closed), std::move(readDone),
                                         std::move(writeDone), path),
          {}};
}

}  // namespace skarvell
