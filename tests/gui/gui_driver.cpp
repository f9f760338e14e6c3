#include "gui_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <map>
#include <thread>

#include "support/host_process.hpp"

namespace skarvell::gui {
namespace {

constexpr UINT sendLimitMs = 5000;

std::wstring upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// The environment block of this process with the options applied.
std::wstring environmentBlock(const launchOptions& options) {
  std::map<std::wstring, std::pair<std::wstring, std::wstring>> vars;  // upper name -> (name, value)
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
      std::wstring entry(p);
      const auto eq = entry.find(L'=', 1);
      if (eq == std::wstring::npos) continue;
      std::wstring name = entry.substr(0, eq);
      vars[upper(name)] = {name, entry.substr(eq + 1)};
    }
    FreeEnvironmentStringsW(env);
  }
  for (const auto& name : options.unset) vars.erase(upper(name));
  for (const auto& [name, value] : options.set) vars[upper(name)] = {name, value};
  std::wstring block;
  for (const auto& [key, entry] : vars) {
    block += entry.first + L"=" + entry.second;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

struct findState {
  DWORD pid;
  std::wstring windowClass;
  HWND found = nullptr;
};

BOOL CALLBACK findTopLevel(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<findState*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != state->pid || !IsWindowVisible(window)) return TRUE;
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  if (state->windowClass == name) {
    state->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND findWindowOf(DWORD pid, const std::wstring& windowClass) {
  findState state{pid, windowClass};
  EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

BOOL CALLBACK collectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

}  // namespace

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* ok) {
  DWORD_PTR result = 0;
  const LRESULT sent = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                           sendLimitMs, &result);
  if (ok) *ok = sent != 0;
  return static_cast<LRESULT>(result);
}

std::wstring programPath() {
  const std::string local = skarvell::test::localPath(SKARVELL_PROGRAM_PATH);
  return widenText(local);
}

std::string describe(const rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) +
         " x " + std::to_string(r.height);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

std::string className(HWND window) {
  wchar_t name[256] = {};
  const int n = GetClassNameW(window, name, 256);
  return narrowText(std::wstring_view(name, static_cast<std::size_t>(n > 0 ? n : 0)));
}

std::string windowText(HWND window) {
  if (window == nullptr) return {};
  const auto length = static_cast<std::size_t>(sendMessage(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring buffer(length + 1, L'\0');
  const auto got = static_cast<std::size_t>(
      sendMessage(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  buffer.resize(got < length ? got : length);
  return narrowText(buffer);
}

app::app(launchOptions options) {
  std::wstring path = options.program.empty() ? programPath() : options.program;
  std::wstring commandLine = L"\"" + path + L"\"";
  std::wstring env = environmentBlock(options);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  HANDLE outputWrite = nullptr;
  if (options.captureOutput) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&outputRead_, &outputWrite, &sa, 0)) {
      startError_ = GetLastError();
      return;
    }
    SetHandleInformation(outputRead_, HANDLE_FLAG_INHERIT, 0);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outputWrite;
    si.hStdError = outputWrite;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  // Under Wine a process start has been seen to fail once on a loaded machine
  // and work a moment later; a start that fails three times is reported.
  for (int attempt = 0; attempt < 3 && process_ == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(250ms);
    if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, options.captureOutput,
                       CREATE_UNICODE_ENVIRONMENT, env.data(),
                       options.folder.empty() ? nullptr : options.folder.c_str(), &si, &pi)) {
      process_ = pi.hProcess;
      pid_ = pi.dwProcessId;
      CloseHandle(pi.hThread);
    } else {
      startError_ = GetLastError();
      std::fprintf(stderr, "starting %s failed (error %lu)\n", narrowText(path).c_str(), startError_);
    }
  }
  if (outputWrite) CloseHandle(outputWrite);
}

app::~app() {
  if (process_) {
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      if (main_ && IsWindow(main_)) PostMessageW(main_, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
      }
    }
    CloseHandle(process_);
  }
  if (outputRead_) CloseHandle(outputRead_);
}

std::optional<DWORD> app::waitForExit(std::chrono::milliseconds limit) {
  if (!process_) return std::nullopt;
  if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

std::string app::output(std::chrono::milliseconds limit) {
  std::string out;
  if (!outputRead_) return out;
  // Reads until the pipe is closed and drained or the limit passes, without
  // ever blocking in ReadFile, so that a writer that never closes its end
  // cannot hold the test.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(outputRead_, nullptr, 0, nullptr, &available, nullptr)) break;  // closed, drained
    if (available == 0) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(10ms);
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(outputRead_, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0)
      break;
    out.append(buffer, got);
  }
  return out;
}

HWND app::waitForMainWindow(std::chrono::milliseconds limit) {
  waitUntil([&] {
    main_ = findWindowOf(pid_, L"SkarvellNetworkTerminalClass");
    return main_ != nullptr;
  }, limit);
  if (main_) sync();
  return main_;
}

std::vector<HWND> app::children() const {
  std::vector<HWND> out;
  for (HWND w = GetWindow(main_, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
  return out;
}

std::vector<HWND> app::childrenOfClass(std::wstring_view windowClass) const {
  std::vector<HWND> all, out;
  EnumChildWindows(main_, collectChild, reinterpret_cast<LPARAM>(&all));
  for (HWND w : all)
    if (widenText(className(w)) == windowClass) out.push_back(w);
  return out;
}

bool app::setText(int id, std::string_view text) {
  const std::wstring units = widenText(text);
  bool ok = false;
  sendMessage(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(units.c_str()), &ok);
  return ok;
}

bool app::chooseComboItem(int id, int index) {
  HWND combo = control(id);
  bool ok = false;
  sendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, &ok);
  if (!ok) return false;
  sendMessage(main_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo), &ok);
  return ok;
}

bool app::click(int id) { return PostMessageW(control(id), BM_CLICK, 0, 0) != 0; }

bool app::postChar(HWND window, wchar_t c) { return PostMessageW(window, WM_CHAR, c, 1) != 0; }

bool app::postKeyDown(HWND window, UINT virtualKey) {
  return PostMessageW(window, WM_KEYDOWN, virtualKey, 1) != 0;
}

bool app::sync() {
  bool ok = false;
  sendMessage(main_, WM_NULL, 0, 0, &ok);
  return ok;
}

std::optional<messageBox> app::waitForMessageBox(std::chrono::milliseconds limit) {
  HWND box = nullptr;
  waitUntil([&] {
    box = findWindowOf(pid_, L"#32770");
    return box != nullptr;
  }, limit);
  if (!box) return std::nullopt;
  messageBox out;
  out.window = box;
  out.caption = windowText(box);
  // The message is the box's text label (not the icon, not a button).
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::string cls = className(child);
    if (cls != "Static" && cls != "STATIC") continue;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    std::string text = windowText(child);
    if (!text.empty()) {
      out.text = std::move(text);
      break;
    }
  }
  return out;
}

bool app::pressOk(const messageBox& box) {
  HWND ok = GetDlgItem(box.window, IDOK);
  if (!PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok)))
    return false;
  return waitUntil([&] { return !IsWindow(box.window); }, 10s);
}

bool app::messageBoxOpen() const { return findWindowOf(pid_, L"#32770") != nullptr; }

rect app::childRect(HWND child) const {
  RECT r{};
  GetWindowRect(child, &r);
  POINT topLeft{r.left, r.top};
  ScreenToClient(main_, &topLeft);
  return {topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top};
}

SIZE app::clientSize() const {
  RECT r{};
  GetClientRect(main_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

POINT app::clientOrigin() const {
  POINT origin{0, 0};
  ClientToScreen(main_, &origin);
  return origin;
}

bool app::resizeClient(int width, int height, std::chrono::milliseconds limit) {
  if (IsZoomed(main_)) {
    ShowWindow(main_, SW_RESTORE);
    waitUntil([&] { return !IsZoomed(main_); }, limit);
  }
  RECT outer{}, inner{};
  GetWindowRect(main_, &outer);
  GetClientRect(main_, &inner);
  const int extraWidth = (outer.right - outer.left) - (inner.right - inner.left);
  const int extraHeight = (outer.bottom - outer.top) - (inner.bottom - inner.top);
  SetWindowPos(main_, nullptr, 0, 0, width + extraWidth, height + extraHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  const bool sized = waitUntil([&] {
    const SIZE s = clientSize();
    return s.cx == width && s.cy == height;
  }, limit);
  return sized && sync();
}

std::optional<DWORD> app::close(std::chrono::milliseconds limit) {
  if (main_) PostMessageW(main_, WM_CLOSE, 0, 0);
  return waitForExit(limit);
}

bool screenshot(const std::string& hostPath) {
  return skarvell::test::runHostShell("xwd -root -silent | convert xwd:- -strip png:'" + hostPath + "'",
                                      std::chrono::seconds(30));
}

std::string pixelOf(const std::string& hostPath, int x, int y) {
  const std::string result = hostPath + ".pixel";
  if (!skarvell::test::runHostShell("convert '" + hostPath + "' -format '%[fx:round(255*p{" +
                                    std::to_string(x) + "," + std::to_string(y) + "}.r)],%[fx:round(255*p{" +
                                    std::to_string(x) + "," + std::to_string(y) + "}.g)],%[fx:round(255*p{" +
                                    std::to_string(x) + "," + std::to_string(y) + "}.b)]' info: > '" +
                                    result + "'"))
    return {};
  std::string text = skarvell::test::readHostFile(result);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace skarvell::gui
