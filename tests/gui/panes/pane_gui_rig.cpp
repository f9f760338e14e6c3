/*
 * Drives the program under test from outside, through its window handles, control ids and
 * messages. A rig owns one launched App, and connect() is the step that adds a pane; the reading
 * and typing methods then address a pane by index. Views and headers are looked up afresh from the
 * program's child windows at each call, so an index means a position among the panes open now and
 * shifts when an earlier one closes. Waits poll these lookups until the text fits or the limit
 * passes.
 */
#include "pane_gui_rig.hpp"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "support/host_process.hpp"

namespace skarvell::gui {

LaunchOptions isolatedProgram() {
  LaunchOptions options;
  const std::string home = skarvell::test::makeHostTempDir("pane-gui-appdata");
  options.set.push_back({L"APPDATA", widenText(skarvell::test::localPath(home))});
  options.unset = {L"DRAVENLO_ASKPASS", L"DRAVENLO_PASSWORD"};
  return options;
}

// Attaching this thread's input to the main window's thread makes both share one key state, so the
// SetKeyboardState here is what the program reads; 0x80 is the bit that marks a key as down.
void withModifiers(App& program, bool shift, const std::function<void()>& body) {
  const DWORD target = GetWindowThreadProcessId(program.mainWindow(), nullptr);
  AttachThreadInput(GetCurrentThreadId(), target, TRUE);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  if (shift) keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  body();
  // Keys are released only after this sync, or messages the body posted could be handled with Ctrl
  // already up.
  program.sync();
  keys[VK_CONTROL] = 0;
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  AttachThreadInput(GetCurrentThreadId(), target, FALSE);
}

void paneMenuCommand(App& program, PaneCommand command, int pane) {
  sendMessage(program.mainWindow(), WM_COMMAND, static_cast<WPARAM>(paneCommandId(command, pane)), 0);
}

PaneRig::PaneRig(LaunchOptions options) : programApp(std::make_unique<App>(std::move(options))) {
  isReady = programApp->started() && programApp->waitForMainWindow() != nullptr;
}

PaneRig::~PaneRig() = default;

bool PaneRig::connect(int protocolIndex, const std::string& host, const std::string& port,
                      const std::string& user, const std::string& password) {
  const std::size_t before = views().size();
  // The choice is handled one posted message later; it resets the port field.
  static const char* const defaults[] = {"22", "23", "21", "9600"};
  // Emptying the port first makes the default's return proof that the choice was handled: for
  // Telnet, index 1, the wait below ends at "23". Filling the form any earlier would let the reset
  // overwrite the port.
  programApp->setText(103, "");
  if (!programApp->chooseComboItem(101, protocolIndex)) return false;
  if (!waitUntil([&] { return programApp->text(103) == defaults[protocolIndex & 3]; }, 5s)) {
    lastMessageText = "the port field did not reset (\"" + programApp->text(103) + "\")";
    return false;
  }
  programApp->setText(102, host);
  programApp->setText(103, port);
  programApp->setText(104, user);
  programApp->setText(105, password);
  if (!programApp->click(106)) return false;
  // Either outcome ends the wait, and a message box counts as failure even if a view has appeared.
  waitUntil([&] { return views().size() > before || programApp->messageBoxOpen(); }, 10s);
  if (programApp->messageBoxOpen()) {
    if (auto box = programApp->waitForMessageBox(1s)) {
      lastMessageText = box->text;
      programApp->pressOk(*box);
    }
    return false;
  }
  if (views().size() <= before) {
    lastMessageText = "no new pane view appeared; children:";
    for (HWND child : programApp->children())
      lastMessageText += " " + className(child) + "#" + std::to_string(GetDlgCtrlID(child));
  }
  return views().size() > before;
}

std::vector<HWND> PaneRig::views() const {
  // Class names compare without regard to case (Wine reports "RichEdit50W").
  std::vector<HWND> found;
  for (HWND child : programApp->children()) {
    std::string name = className(child);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "richedit50w") found.push_back(child);
  }
  return found;
}

HWND PaneRig::view(std::size_t index) const {
  const auto all = views();
  return index < all.size() ? all[index] : nullptr;
}

std::vector<HWND> PaneRig::headers() const {
  std::vector<HWND> found;
  for (HWND child : programApp->children()) {
    const int id = GetDlgCtrlID(child);
    if (id >= 410 && id < 430 && className(child) == "Button") found.push_back(child);
  }
  return found;
}

std::string PaneRig::paneText(std::size_t index) const { return windowText(view(index)); }

bool PaneRig::waitForText(std::size_t index, const std::string& needle,
                          std::chrono::milliseconds limit) const {
  return waitUntil([&] { return paneText(index).find(needle) != std::string::npos; }, limit);
}

// Waiting for the line end keeps a half-arrived "SIZE=80x2" from being read as 2 rows when 24 were
// meant. After a timeout the last text read is parsed all the same.
ToldSize PaneRig::waitForToldSize(std::size_t index) const {
  std::string text;
  waitUntil([&] {
    text = paneText(index);
    const std::size_t at = text.find("SIZE=");
    return at != std::string::npos && text.find("\r\n", at) != std::string::npos;
  });
  return toldSize(text);
}

void PaneRig::type(std::size_t index, const std::string& text) {
  const std::wstring units = widenText(text);
  for (wchar_t c : units) programApp->postChar(view(index), c);
  programApp->sync();
}

int PaneRig::selectedTab() const {
  return static_cast<int>(sendMessage(programApp->control(112), TCM_GETCURSEL, 0, 0));
}

ViewCell measuredViewCell(HWND view) {
  ViewCell cell;
  const auto at = [view](LRESULT index) {
    // Both halves are signed: a line scrolled 16 pixels above the view comes back as 65520, which
    // the cast to short turns into -16.
    const LRESULT packed = sendMessage(view, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
    return POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
  };
  const LRESULT lines = sendMessage(view, EM_GETLINECOUNT);
  // Each line's width per character; the median, so that a line of other
  // glyphs (the banner's rule) does not decide.
  std::vector<double> widths;
  for (LRESULT line = 0; line + 1 < lines && line < 200; ++line) {
    const LRESULT start = sendMessage(view, EM_LINEINDEX, static_cast<WPARAM>(line));
    const LRESULT next = sendMessage(view, EM_LINEINDEX, static_cast<WPARAM>(line + 1));
    if (cell.height == 0 && next > start) cell.height = at(next).y - at(start).y;
    // A line's characters run from its start to the next line's.
    const LRESULT span = next - start - 1;
    // Short lines are skipped, as are those whose end is drawn on another row, where the x
    // difference would be no width. With starts at 0 and 81 the span is 80, and 676 pixels across
    // it give 8.45 per character.
    if (span >= 12 && at(start + span).y == at(start).y)
      widths.push_back((at(start + span).x - at(start).x) / static_cast<double>(span));
  }
  if (!widths.empty()) {
    std::sort(widths.begin(), widths.end());
    cell.width = widths[widths.size() / 2];
  }
  return cell;
}

// In "SIZE=80x24" the first number is read from just past the "=" and must stop at the "x", and
// the second starts after it. Only the first "SIZE=" in the text counts.
ToldSize toldSize(const std::string& paneText) {
  const std::size_t at = paneText.find("SIZE=");
  if (at == std::string::npos) return {};
  char* end = nullptr;
  const long columns = std::strtol(paneText.c_str() + at + 5, &end, 10);
  if (end == nullptr || *end != 'x') return {};
  return {static_cast<int>(columns), static_cast<int>(std::strtol(end + 1, nullptr, 10))};
}

}  // namespace skarvell::gui
