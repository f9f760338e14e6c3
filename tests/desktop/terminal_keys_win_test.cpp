// A pane view's subclass against a real window of this process: keys reach
// the pane held as the subclass's reference data, focus selects that pane,
// other messages reach the control, and the view's reference goes with it.
// Keys are pressed as the keyboard would press them: the modifiers in the
// thread's key state, the key's messages posted, and the message loop's own
// translation making the characters, so a key that sent twice would show.
#include "desktop/terminal_keys_win.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_stream.hpp"
#include "desktop/main_window_state.hpp"
#include "engine/engine.hpp"
#include "panes/pane_terminal.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {
namespace {

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) attachMainWindowState(window, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* hostClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkarvellPaneViewTestHost";
    return RegisterClassExW(&wc);
  }();
  return atom != 0 ? L"SkarvellPaneViewTestHost" : nullptr;
}

std::string typedInto(terminalTab& pane) {
  std::string typed;
  while (auto text = pane.input->tryPop()) typed += text->text;
  return typed;
}

TEST(PaneViewSubclass, KeysAndFocusGoToThePaneItWasGiven) {
  ASSERT_NE(hostClass(), nullptr);
  MainWindowState state;
  HWND host = CreateWindowExW(0, hostClass(), L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              GetModuleHandleW(nullptr), &state);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(mainWindowStateOf(host), &state);
  EXPECT_EQ(state.window, host);

  HWND view = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, host, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(view, nullptr);
  auto other = makeTerminalTab(nullptr, "other", "Telnet");
  auto pane = makeTerminalTab(nullptr, "pane", "Telnet");
  pane->view = view;
  tabs = {other, pane};
  currentTab = 0;
  const long before = pane.use_count();
  ASSERT_TRUE(subclassPaneView(view, pane));
  EXPECT_EQ(pane.use_count(), before + 1);  // the view holds its pane

  SendMessageW(view, WM_CHAR, 'a', 0);
  SendMessageW(view, WM_CHAR, '\r', 0);
  EXPECT_EQ(other->input->size(), 0u);
  EXPECT_EQ(typedInto(*pane), "a\r");
  EXPECT_EQ(GetWindowTextLengthW(view), 0);  // typed keys are the peer's to echo

  SendMessageW(view, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(currentTab, 1);
  SendMessageW(view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"passed on"));
  EXPECT_EQ(GetWindowTextLengthW(view), 9);  // the rest reaches the control

  DestroyWindow(view);
  EXPECT_EQ(pane.use_count(), before);
  tabs.clear();
  currentTab = -1;
  DestroyWindow(host);
}

// A view whose drawing output holds is writable, and the focus stays on it.
// Whatever the user gives it meanwhile, keys the control acts on itself and
// the edit commands alike, leaves the pane's text as it was.
TEST(PaneViewSubclass, AHeldViewTakesTheUsersInputReadOnly) {
  ASSERT_NE(LoadLibraryW(L"Msftedit.dll"), nullptr);
  ASSERT_NE(hostClass(), nullptr);
  MainWindowState state;
  HWND host = CreateWindowExW(0, hostClass(), L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              GetModuleHandleW(nullptr), &state);
  ASSERT_NE(host, nullptr);
  HWND view = CreateWindowExW(0, L"RICHEDIT50W", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0,
                              200, 100, host, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(view, nullptr);
  auto pane = makeTerminalTab(nullptr, "pane", "Telnet");
  pane->view = view;
  tabs = {pane};
  currentTab = 0;
  ASSERT_TRUE(subclassPaneView(view, pane));
  const auto text = [&] {
    wchar_t buffer[64] = {};
    GetWindowTextW(view, buffer, 64);
    return std::wstring(buffer);
  };

  struct Input {
    const char* what;
    UINT message;
    WPARAM wParam;
  };
  const Input inputs[] = {
      {"Enter", WM_KEYDOWN, VK_RETURN}, {"Backspace", WM_KEYDOWN, VK_BACK},
      {"cut", WM_CUT, 0},               {"clear", WM_CLEAR, 0},
      {"paste", WM_PASTE, 0},           {"middle button", WM_MBUTTONDOWN, 0},
  };
  // Something to paste.
  ASSERT_TRUE(OpenClipboard(host));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16 * sizeof(wchar_t));
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), L"pasted", 7 * sizeof(wchar_t));
  GlobalUnlock(block);
  const bool placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  if (!placed) GlobalFree(block);
  CloseClipboard();
  ASSERT_TRUE(placed);
  for (const Input& input : inputs) {
    SendMessageW(view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"the pane's text"));
    SendMessageW(view, WM_SETREDRAW, FALSE, 0);  // as a hold leaves it
    SendMessageW(view, EM_SETREADONLY, FALSE, 0);
    SendMessageW(view, EM_SETSEL, 4, 8);
    SendMessageW(view, input.message, input.wParam, 0);
    EXPECT_EQ(text(), L"the pane's text") << input.what;
    SendMessageW(view, WM_SETREDRAW, TRUE, 0);
  }
  EXPECT_EQ(typedInto(*pane), "");  // none of them is a key the pane takes

  DestroyWindow(view);
  tabs.clear();
  currentTab = -1;
  DestroyWindow(host);
}

// The key messages and commands the subclass passes on to the control.
std::vector<std::pair<UINT, WPARAM>> passedOn;
WNDPROC editProc = nullptr;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_SYSCOMMAND || message == WM_COPY)
    passedOn.emplace_back(message, wParam);
  // The window's own handling of system keys opens menus or closes the host:
  // that they got here is enough.
  if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR || message == WM_SYSCOMMAND)
    return 0;
  return CallWindowProcW(editProc, window, message, wParam, lParam);
}

bool wasPassedOn(UINT message, WPARAM wParam) {
  for (const auto& m : passedOn)
    if (m.first == message && m.second == wParam) return true;
  return false;
}

struct Held {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

void holdKeys(Held held) {
  BYTE keys[256] = {};
  if (held.ctrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  if (held.shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
  if (held.alt) keys[VK_MENU] = keys[VK_LMENU] = 0x80;
  SetKeyboardState(keys);
}

// Runs the messages waiting, as the program's message loop does.
void runMessages() {
  MSG message;
  for (int i = 0; i < 100 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A key pressed and released in `view` with `held` down. Alt alone, and F10,
// come as system keys.
void press(HWND view, UINT key, Held held = {}) {
  holdKeys(held);
  const bool extended = (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
  const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16) |
                      (extended ? 1L << 24 : 0) | (held.alt ? 1L << 29 : 0);
  const LPARAM up = down | (1L << 30) | static_cast<LPARAM>(0x80000000UL);
  const bool system = (held.alt && !held.ctrl) || key == VK_F10;
  PostMessageW(view, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
  runMessages();
  PostMessageW(view, system ? WM_SYSKEYUP : WM_KEYUP, key, up);
  runMessages();
  holdKeys({});
}

constexpr Held ctrl{.ctrl = true};
constexpr Held ctrlShift{.ctrl = true, .shift = true};
constexpr Held alt{.alt = true};

// A main window with one Telnet pane's view in it (an edit control whose own
// procedure records what reaches it).
class PaneKeys : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(hostClass(), nullptr);
    host = CreateWindowExW(0, hostClass(), L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           GetModuleHandleW(nullptr), &state);
    ASSERT_NE(host, nullptr);
    view = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, host, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(view, nullptr);
    editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingProc)));
    pane->view = view;
    tabs = {pane};
    currentTab = 0;
    ASSERT_TRUE(subclassPaneView(view, pane));
    passedOn.clear();
  }
  void TearDown() override {
    holdKeys({});
    if (view != nullptr) DestroyWindow(view);
    tabs.clear();
    currentTab = -1;
    if (host != nullptr) DestroyWindow(host);
    runMessages();
  }

  MainWindowState state;
  HWND host = nullptr;
  HWND view = nullptr;
  std::shared_ptr<terminalTab> pane = makeTerminalTab(nullptr, "pane", "Telnet");
};

TEST_F(PaneKeys, EachKeySendsItsBytesOnce) {
  const struct {
    const char* what;
    UINT key;
    Held held;
    std::string bytes;
  } keys[] = {
      {"Escape", VK_ESCAPE, {}, "\x1b"},
      {"Ctrl+D", 'D', ctrl, "\x04"},
      {"Ctrl+Z", 'Z', ctrl, "\x1a"},
      {"Ctrl+C", 'C', ctrl, "\x03"},
      {"Ctrl+Shift+6", '6', ctrlShift, "\x1e"},
      {"Ctrl+Shift+-", VK_OEM_MINUS, ctrlShift, "\x1f"},
      {"Ctrl+Space", VK_SPACE, ctrl, std::string(1, '\0')},
      {"Ctrl+[", VK_OEM_4, ctrl, "\x1b"},
      {"Alt+x", 'X', alt, "\x1bx"},
      {"Alt+Shift+x", 'X', {.shift = true, .alt = true}, "\x1bX"},
      {"x", 'X', {}, "x"},
      {"Enter", VK_RETURN, {}, "\r"},
      {"Backspace", VK_BACK, {}, "\b"},
      {"F1", VK_F1, {}, "\x1bOP"},
      {"F5", VK_F5, {}, "\x1b[15~"},
      {"F10", VK_F10, {}, "\x1b[21~"},
      {"F12", VK_F12, {}, "\x1b[24~"},
      {"Insert", VK_INSERT, {}, "\x1b[2~"},
      {"Delete", VK_DELETE, {}, "\x1b[3~"},
      {"Up", VK_UP, {}, "\x1b[A"},
      {"Home", VK_HOME, {}, "\x1b[H"},
  };
  for (const auto& k : keys) {
    press(view, k.key, k.held);
    EXPECT_EQ(typedInto(*pane), k.bytes) << k.what;
  }
  pane->applicationCursorKeys = true;
  for (const auto& [key, bytes] : {std::pair<UINT, const char*>{VK_UP, "\x1bOA"},
                                   {VK_DOWN, "\x1bOB"},
                                   {VK_RIGHT, "\x1bOC"},
                                   {VK_LEFT, "\x1bOD"},
                                   {VK_HOME, "\x1bOH"},
                                   {VK_END, "\x1bOF"}}) {
    press(view, key);
    EXPECT_EQ(typedInto(*pane), bytes) << key;
  }
}

// Alt+key and F10 stay from the window menu and the menu bar; Alt+F4 and
// Alt+Space still reach the window, which closes or opens its menu.
TEST_F(PaneKeys, SystemKeysReachTheWindowOnlyWhenTheyAreItsOwn) {
  press(view, 'X', alt);
  EXPECT_FALSE(wasPassedOn(WM_SYSCHAR, 'x'));
  press(view, VK_F10);
  EXPECT_FALSE(wasPassedOn(WM_SYSKEYDOWN, VK_F10));
  EXPECT_FALSE(wasPassedOn(WM_SYSKEYUP, VK_F10));
  EXPECT_EQ(typedInto(*pane), "\x1bx\x1b[21~");
  press(view, VK_SPACE, alt);
  EXPECT_TRUE(wasPassedOn(WM_SYSCHAR, ' '));
  press(view, VK_F4, alt);
  EXPECT_TRUE(wasPassedOn(WM_SYSKEYDOWN, VK_F4));
  EXPECT_EQ(typedInto(*pane), "");
}

// A stream that takes every write, so that the pane's session is live.
class OpenStream : public ByteStream {
public:
  IoResult Read(std::span<char>) override { return {0, Error::endOfStream()}; }
  IoResult Write(std::string_view data) override { return {data.size(), {}}; }
  Error Close() override { return {}; }
};

TEST_F(PaneKeys, TheProgramsOwnKeysDoTheirOwnThing) {
  // The copy is the subclass's own, as plain text (StyledView.CopyGivesPlainTextAlone).
  press(view, 'C', ctrlShift);
  EXPECT_FALSE(wasPassedOn(WM_COPY, 0));
  EXPECT_FALSE(wasPassedOn(WM_KEYDOWN, 'C'));

  ASSERT_FALSE(state.typing.on());
  press(view, 'B', ctrlShift);
  EXPECT_TRUE(state.typing.on());
  press(view, 'B', ctrlShift);
  EXPECT_FALSE(state.typing.on());

  pane->engine = Engine::create(nullptr);
  ASSERT_TRUE(pane->engine->attach(pane->engine->currentGeneration(), std::make_shared<OpenStream>()));
  press(view, 'R', ctrlShift);
  EXPECT_NE(pane->term->screenText().find("[Reconnect] Still connected"), std::string::npos);
  EXPECT_EQ(pane->engine->state(), SessionState::live);  // a live session is left alone
  pane->engine->disconnect();

  ASSERT_TRUE(OpenClipboard(host));
  EmptyClipboard();
  const wchar_t text[] = L"p\tq\u00e9\x01\n";  // one line: no question
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), text, sizeof text);
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
  press(view, 'V', ctrl);
  press(view, VK_INSERT, {.shift = true});
  EXPECT_EQ(typedInto(*pane), "p\tq\u00e9\rp\tq\u00e9\r");  // each paste once, no Ctrl+V nor Ctrl+B, R, C
}

// Typing to all panes carries every key; a cursor key is made for each
// receiving pane in its own cursor key mode.
TEST_F(PaneKeys, TypingToAllCarriesTheKeysInEachPanesMode) {
  auto second = makeTerminalTab(nullptr, "second", "SSH");
  tabs.push_back(second);
  state.typing.switchOn(tabs);
  pane->applicationCursorKeys = true;
  press(view, VK_UP);
  press(view, 'D', ctrl);
  press(view, VK_F1);
  press(view, 'X', alt);
  EXPECT_EQ(typedInto(*pane), "\x1bOA\x04\x1bOP\x1bx");
  EXPECT_EQ(typedInto(*second), "\x1b[A\x04\x1bOP\x1bx");
  state.typing.switchOff();
}

}  // namespace
}  // namespace skarvell
