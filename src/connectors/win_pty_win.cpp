#include "connectors/win_pty.hpp"

#include <cstdio>

#include "connectors/ssh_command_line.hpp"
#include "connectors/win_pty_text.hpp"

namespace skarvell {
namespace {

static_assert(sizeof(STARTUPINFOEXW) == 112);
static_assert(PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE == 0x00020016);
static_assert(EXTENDED_STARTUPINFO_PRESENT == 0x00080000);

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

winPTY::winPTY(ownedHandle output, ownedHandle input, ownedPseudoConsole console,
               ownedHandle proc, int c, int r, const pseudoConsoleApi& table)
    : reader(std::move(output), "skarvell-ssh-output"),
      writer(std::move(input), "skarvell-ssh-input"),
      pc(std::move(console)),
      process(std::move(proc)),
      cols(c),
      rows(r),
      api(table) {}

winPTY::~winPTY() { Close(); }

IoResult winPTY::Read(std::span<char> buf) { return reader.Read(buf); }

IoResult winPTY::Write(std::string_view data) { return writer.Write(data); }

Error winPTY::Close() {
  std::lock_guard lock(mu);
  if (closed) return {};
  closed = true;
  if (process) {
    TerminateProcess(process.get(), 1);
    process.reset();
  }
  // The pipes go before the console. Closing the console waits for its host,
  // and the host can be stuck writing screen output that nobody reads (no
  // reader task yet, or one that stopped): with the output pipe closed, or
  // still drained by a read in progress, its writes cannot block.
  writer.Close();
  reader.Close();
  pc.reset();
  return {};
}

Error winPTY::Resize(int c, int r) {
  std::lock_guard lock(mu);
  if (closed || !pc) return {};
  const consoleSize want = clampConsoleSize(c, r);
  if (want.cols == cols && want.rows == rows) return {};
  SetLastError(ERROR_SUCCESS);
  const HRESULT hr = api.resize(pc.get(), consoleCoord(want.cols, want.rows));
  if (hr != S_OK) return resizeError(hr);
  cols = want.cols;
  rows = want.rows;
  return {};
}

consoleSize winPTY::size() {
  std::lock_guard lock(mu);
  return {cols, rows};
}

DWORD winPTY::processId() {
  std::lock_guard lock(mu);
  return process ? GetProcessId(process.get()) : 0;
}

Result<std::shared_ptr<winPTY>> openWinPTY(const std::string& path,
                                           const std::vector<std::string>& args, int cols,
                                           int rows, const pseudoConsoleApi& api) {
  using R = Result<std::shared_ptr<winPTY>>;
  if (!api.complete())
    return R{nullptr, Error("Windows 10 version 1809+ is required for built-in SSH terminals")};

  // Declared so that, on every way out, the attribute list goes first, then
  // the pipe ends (the program's output end before the console is closed, so
  // that closing it cannot wait on unread output), and the console last.
  ownedPseudoConsole pc;
  ownedHandle inRead, inWrite, outRead, outWrite;
  procThreadAttributes attributes;

  if (!CreatePipe(inRead.out(), inWrite.out(), nullptr, 0)) return R{nullptr, lastError()};
  if (!CreatePipe(outRead.out(), outWrite.out(), nullptr, 0)) return R{nullptr, lastError()};

  HPCON handle = nullptr;
  const HRESULT hr =
      api.create(consoleCoord(cols, rows), inRead.get(), outWrite.get(), 0, &handle);
  if (hr != S_OK)
    return R{nullptr, Error("CreatePseudoConsole failed (HRESULT 0x" +
                            hex8(static_cast<unsigned long>(hr)) + ")")};
  pc = ownedPseudoConsole(handle, api.close);

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  if (size == 0) return R{nullptr, Error("ConPTY attribute sizing failed")};
  if (!attributes.initialize(size, 1))
    return R{nullptr, Error("ConPTY attribute initialization failed")};
  if (!UpdateProcThreadAttribute(attributes.list(), 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                                 handle, sizeof(HPCON), nullptr, nullptr))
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
  ownedHandle process(info.hProcess);

  auto session = std::make_shared<winPTY>(std::move(outRead), std::move(inWrite), std::move(pc),
                                          std::move(process), cols, rows, api);
  return R{std::move(session), {}};
}

}  // namespace skarvell
