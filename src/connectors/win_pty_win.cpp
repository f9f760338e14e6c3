#include "connectors/win_pty.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/task.hpp"
#include "connectors/ssh_command_line.hpp"
#include "connectors/win_pty_text.hpp"

namespace skarvell {
namespace {

static_assert(sizeof(STARTUPINFOEXW) == 112);
static_assert(PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE == 0x00020016);
static_assert(EXTENDED_STARTUPINFO_PRESENT == 0x00080000);

// After the program ends, its last output is given this long per round to
// arrive, for at most this many rounds, before the console is closed.
constexpr auto drainQuiet = std::chrono::milliseconds(100);
constexpr int drainRounds = 20;
// Once the console is closed the reader should reach the end of the output at
// once; if it has not after this, its read end is closed to wake it.
constexpr auto endGrace = std::chrono::milliseconds(1000);
constexpr auto endPoll = std::chrono::milliseconds(10);

Error lastError() { return Error(platformErrorText(static_cast<int>(GetLastError()))); }

std::string hex8(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", value);
  return text;
}

Error resizeError(HRESULT hr) {
  DWORD code = GetLastError();
  if (code == ERROR_SUCCESS) code = static_cast<DWORD>(hr);
  return Error("ConPTY resize: " + platformErrorText(static_cast<int>(code)));
}

}  // namespace

winPTY::winPTY(OwnedHandle output, OwnedHandle input, OwnedPseudoConsole console,
               OwnedHandle proc, int c, int r, const PseudoConsoleApi& table)
    : reader(std::move(output), "skarvell-ssh-output"),
      writer(std::move(input), "skarvell-ssh-input"),
      pc(std::move(console)),
      process(std::move(proc)),
      cols(c),
      rows(r),
      api(table) {}

winPTY::~winPTY() { Close(); }

IoResult winPTY::Read(std::span<char> buf) {
  IoResult r = reader.read(buf);
  if (r.count > 0) ++reads;
  // A read end closed because the client had ended is the end of the output.
  if (r.err && !r.err.isEof() && readerCut.load()) r.err = Error::endOfStream();
  if (r.err.isEof()) outputEnded = true;
  return r;
}

IoResult winPTY::Write(std::string_view data) { return writer.write(data); }

Error winPTY::Close() {
  std::unique_lock lock(mu);
  if (closed) return {};
  closed = true;
  // The wait goes before the process handle it waits on. A callback in
  // progress only starts a task, so waiting for it here cannot deadlock.
  if (clientWait) {
    UnregisterWaitEx(clientWait, INVALID_HANDLE_VALUE);
    clientWait = nullptr;
  }
  if (process) {
    TerminateProcess(process.get(), 1);
    process.reset();
  }
  // The pipes go before the console. Closing the console waits for its host,
  // and the host can be stuck writing screen output that nobody reads (no
  // reader task yet, or one that stopped): with the output pipe closed, or
  // still drained by a read in progress, its writes cannot block.
  writer.close();
  reader.close();
  pc.reset();
  // The watcher may be closing the console right now (the program had ended
  // by itself); the console is gone only when that returns. With both pipe
  // ends closed the console's last writes fail, so it returns promptly; the
  // limit only keeps a broken console from hanging the caller.
  consoleClosed.wait_for(lock, std::chrono::seconds(10), [this] { return !closingConsole; });
  return {};
}

void winPTY::watchClient(const std::weak_ptr<winPTY>& self) {
  std::lock_guard lock(mu);
  if (closed || !process || clientWait) return;
  selfRef = self;
  // A wait failure leaves the session as it was: ended by the user only.
  if (!RegisterWaitForSingleObject(&clientWait, process.get(), &winPTY::clientEnded, this,
                                   INFINITE, WT_EXECUTEONLYONCE))
    clientWait = nullptr;
}

void CALLBACK winPTY::clientEnded(void* context, BOOLEAN) {
  // Runs on a pool thread that Close waits for: only a weak pointer is
  // handed on, so the session is never destroyed (and Close never called) here.
  std::weak_ptr<winPTY> self = static_cast<winPTY*>(context)->selfRef;
  try {
    startTask([self = std::move(self)] { drainThenCloseConsole(self); });
  } catch (...) {
    // No thread for the task: the session stays open until the user ends it.
  }
}

void winPTY::drainThenCloseConsole(std::weak_ptr<winPTY> weak) {
  unsigned long seen = 0;
  for (int round = 0; round < drainRounds; ++round) {
    {
      const std::shared_ptr<winPTY> self = weak.lock();
      if (!self) return;
      const unsigned long now = self->reads.load();
      if (round > 0 && now == seen) break;
      seen = now;
      std::lock_guard lock(self->mu);
      if (self->closed) return;
    }
    std::this_thread::sleep_for(drainQuiet);
  }
  if (const std::shared_ptr<winPTY> self = weak.lock()) self->closeConsoleAfterClient();
}

void winPTY::closeConsoleAfterClient() {
  OwnedPseudoConsole console;
  {
    std::lock_guard lock(mu);
    if (closed || !pc) return;
    console = std::move(pc);
    closingConsole = true;
  }
  // Outside the lock: closing waits for the console's host, which may still
  // be writing its last output for the reader; Close and Resize stay free.
  // The host then closes its end of the output pipe, and the reader gets the
  // end of the stream.
  console.reset();
  {
    std::lock_guard lock(mu);
    closingConsole = false;
  }
  consoleClosed.notify_all();
  // With the console gone nothing should hold the output pipe's write end,
  // but a blocked read has been seen to stay blocked under load (under Wine,
  // and a child of the client could keep a copy on Windows). The session is
  // over either way: after a grace for the last bytes, the read end is closed
  // and the reader is told the output ended.
  for (auto waited = std::chrono::milliseconds(0); waited < endGrace; waited += endPoll) {
    if (outputEnded.load()) return;
    std::this_thread::sleep_for(endPoll);
  }
  std::lock_guard lock(mu);
  if (closed || outputEnded.load()) return;
  readerCut = true;
  reader.close();
}

Error winPTY::Resize(int c, int r) {
  std::lock_guard lock(mu);
  if (closed || !pc) return {};
  const CellSize want = clampConsoleSize(c, r);
  if (want.cols == cols && want.rows == rows) return {};
  SetLastError(ERROR_SUCCESS);
  const HRESULT hr = api.resize(pc.get(), consoleCoord(want.cols, want.rows));
  if (hr != S_OK) return resizeError(hr);
  cols = want.cols;
  rows = want.rows;
  return {};
}

CellSize winPTY::size() {
  std::lock_guard lock(mu);
  return {cols, rows};
}

bool winPTY::clientHasEnded() {
  std::lock_guard lock(mu);
  return !closed && process && WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

DWORD winPTY::processId() {
  std::lock_guard lock(mu);
  return process ? GetProcessId(process.get()) : 0;
}

Result<std::shared_ptr<winPTY>> openWinPTY(const std::string& path,
                                           const std::vector<std::string>& args, int cols,
                                           int rows, const PseudoConsoleApi& api) {
  using R = Result<std::shared_ptr<winPTY>>;
  if (!api.complete())
    return R{nullptr, Error("Windows 10 version 1809+ is required for built-in SSH terminals")};

  // Declared so that, on every way out, the attribute list goes first, then
  // the pipe ends (the program's output end before the console is closed, so
  // that closing it cannot wait on unread output), and the console last.
  OwnedPseudoConsole pc;
  OwnedHandle inRead, inWrite, outRead, outWrite;
  ProcThreadAttributes attributes;

  if (!CreatePipe(inRead.out(), inWrite.out(), nullptr, 0)) return R{nullptr, lastError()};
  if (!CreatePipe(outRead.out(), outWrite.out(), nullptr, 0)) return R{nullptr, lastError()};

  HPCON handle = nullptr;
  const HRESULT hr =
      api.create(consoleCoord(cols, rows), inRead.get(), outWrite.get(), 0, &handle);
  if (hr != S_OK)
    return R{nullptr, Error("CreatePseudoConsole failed (HRESULT 0x" +
                            hex8(static_cast<unsigned long>(hr)) + ")")};
  pc = OwnedPseudoConsole(handle, api.close);

  const SIZE_T size = ProcThreadAttributes::sizeFor(1);
  if (size == 0) return R{nullptr, Error("ConPTY attribute sizing failed")};
  if (!attributes.initialize(size, 1))
    return R{nullptr, Error("ConPTY attribute initialization failed")};
  if (!attributes.set(PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, handle, sizeof(HPCON)))
    return R{nullptr, Error("ConPTY attribute update failed")};

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  startup.lpAttributeList = attributes.list();

  Result<std::wstring> commandLine = utf16ForCall(windowsCommandLine(path, args));
  if (commandLine.err) return R{nullptr, commandLine.err};

  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.value.data(), nullptr, nullptr, FALSE,
                      EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                      &info))
    return R{nullptr, Error("Windows OpenSSH could not start: " + lastError().text())};
  CloseHandle(info.hThread);
  OwnedHandle process(info.hProcess);

  auto session = std::make_shared<winPTY>(std::move(outRead), std::move(inWrite), std::move(pc),
                                          std::move(process), cols, rows, api);
  session->watchClient(session);
  return R{std::move(session), {}};
}

}  // namespace skarvell
