#include "connectors/serial_process_win.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/text.hpp"
#include "common/owned_handle_win.hpp"
#include "common/proc_thread_attributes_win.hpp"
#include "common/wide_text_win.hpp"

namespace skarvell {
namespace {

constexpr std::size_t outputLimit = 64 * 1024;  // more is read but not kept
constexpr DWORD exitPoll = 15;                  // ms between checks for the end of a silent program
constexpr DWORD terminateWait = 2000;           // ms for a terminated program to go

bool isUtf8(const std::string& bytes) { return encodeUtf8(decodeUtf8(bytes)) == bytes; }

// Console programs write in the OEM code page; plain ASCII and UTF-8 output
// is kept as it is.
std::string consoleText(const std::string& bytes) {
  if (isUtf8(bytes)) return bytes;
  const int n = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
  if (n <= 0) return bytes;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return narrowText(wide);
}

std::string fileName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return narrowText(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// "15 s" for whole seconds, else "250 ms".
std::string durationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

Error startError(const std::wstring& application) {
  return Error("start " + narrowText(application) + ": " +
               platformErrorText(static_cast<int>(GetLastError())));
}

}  // namespace

Result<ProcessResult> runHiddenProcess(const std::wstring& application,
                                       const std::wstring& commandLine,
                                       const ProcessWait& wait) {
  // Both pipe ends start non-inheritable; only the child's end is opened up.
  HANDLE readRaw = nullptr, writeRaw = nullptr;
  if (!CreatePipe(&readRaw, &writeRaw, nullptr, 0)) return {{}, startError(application)};
  OwnedHandle readEnd(readRaw), writeEnd(writeRaw);
  if (!SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return {{}, startError(application)};
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                            OPEN_EXISTING, 0, nullptr));
  if (!nul.valid()) return {{}, startError(application)};

  HANDLE inherited[2] = {writeEnd.get(), nul.get()};
  // Only these two handles are inherited. Without the list (it could not be
  // made) they are inherited together with any other inheritable handle.
  ProcThreadAttributes attributes;
  const SIZE_T size = ProcThreadAttributes::sizeFor(1);
  const bool listed = size != 0 && attributes.initialize(size, 1) &&
                      attributes.set(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = nul.get();
  si.StartupInfo.hStdOutput = writeEnd.get();
  si.StartupInfo.hStdError = writeEnd.get();
  si.lpAttributeList = listed ? attributes.list() : nullptr;
  DWORD flags = CREATE_NO_WINDOW;
  if (si.lpAttributeList) flags |= EXTENDED_STARTUPINFO_PRESENT;

  std::wstring line = commandLine;  // CreateProcessW may write into it
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      nullptr, &si.StartupInfo, &pi))
    return {{}, startError(application)};
  OwnedHandle process(pi.hProcess);
  CloseHandle(pi.hThread);
  writeEnd.reset();  // the child holds the only write end now
  nul.reset();

  // Read until the child has ended and its output is drained. The end of the
  // pipe is not awaited: a handle inherited elsewhere could keep it open, and
  // a child may close its output and go on running.
  const auto deadline = std::chrono::steady_clock::now() + wait.limit;
  std::string bytes;
  char chunk[4096];
  bool ended = false;
  bool pipeOpen = true;
  Error stopped;
  for (;;) {
    DWORD available = 0;
    if (pipeOpen && !PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr))
      pipeOpen = false;
    if (pipeOpen && available > 0) {
      DWORD got = 0;
      const DWORD want = std::min<DWORD>(available, sizeof chunk);
      if (!ReadFile(readEnd.get(), chunk, want, &got, nullptr) || got == 0) pipeOpen = false;
      else if (bytes.size() < outputLimit)
        bytes.append(chunk, std::min<std::size_t>(got, outputLimit - bytes.size()));
    } else if (ended) {
      break;
    } else {
      ended = WaitForSingleObject(process.get(), exitPoll) == WAIT_OBJECT_0;
    }
    // Checked on every round, so that neither silence nor a flood of output
    // keeps the caller waiting. An ended child's output is only cut short.
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (ended) {
      if (late) break;
    } else if (wait.wanted && !wait.wanted()) {
      stopped = Error("cancelled", ErrorKind::closed);
      break;
    } else if (late) {
      stopped = Error(fileName(application) + " did not end within " + durationText(wait.limit),
                      ErrorKind::timeout);
      break;
    }
  }
  if (stopped) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), terminateWait);
    return {{consoleText(bytes), 0}, stopped};
  }
  ProcessResult result;
  GetExitCodeProcess(process.get(), &result.exitCode);
  result.output = consoleText(bytes);
  return {std::move(result), {}};
}

}  // namespace skarvell
