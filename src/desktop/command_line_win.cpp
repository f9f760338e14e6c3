#include "desktop/command_line_win.hpp"

#include <windows.h>
#include <shellapi.h>

#include "desktop/pane_lifecycle.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {
namespace {

// The help text's lines end in CR LF for Windows files and consoles.
std::string withCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool writeAll(HANDLE out, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) || wrote == 0)
      return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

// A standard output that leads somewhere: only a pipe or a file was handed
// over on purpose (a console handle means nothing to a program without one).
HANDLE redirectedOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(out);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ? out : nullptr;
}

// The starting program's console, written in UTF-16 so every character shows.
bool writeToParentConsole(std::string_view text) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  bool wrote = false;
  if (console != INVALID_HANDLE_VALUE) {
    // The shell has shown its prompt already, as it does not wait for a
    // window program: start on a line of our own.
    const WideText units = utf("\n" + std::string(text));
    DWORD written = 0;
    wrote = units.get() != nullptr &&
            WriteConsoleW(console, units.get(), static_cast<DWORD>(units.size()), &written, nullptr) != 0;
    CloseHandle(console);
  }
  FreeConsole();
  return wrote;
}

}  // namespace

std::vector<std::string> programArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(list[i]));
  LocalFree(list);
  return arguments;
}

void printUsage(std::string_view text) {
  const std::string lines = withCrLf(text);
  if (HANDLE out = redirectedOutput()) {
    writeAll(out, lines);
    return;
  }
  if (writeToParentConsole(lines)) return;
  const WideText units = utf(text);
  MessageBoxW(nullptr, units.get(), L"Skarvell", MB_OK | MB_ICONINFORMATION);
}

void openLaunchPlan(MainWindowState& state, const LaunchPlan& plan) {
  for (const LaunchTarget& target : plan.targets)
    if (openPane(state, target.settings, target.alias) == PaneOpening::limitReached) break;
  const std::string refused = refusalMessage(plan.refusals);
  if (!refused.empty()) showMsg(state.window, refused);
}

}  // namespace skarvell
