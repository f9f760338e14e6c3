#include "desktop/find_box_win.hpp"

#include <commdlg.h>
#include <dlgs.h>

#include <optional>
#include <string>

#include "desktop/output_view_win.hpp"
#include "desktop/view_search_win.hpp"
#include "panes/terminal_tab.hpp"

namespace skarvell {
namespace {

constexpr UINT stepMessage = WM_APP + 0x46;
constexpr UINT_PTR stepTimer = 1;
constexpr DWORD findWhatUnits = 256;

// The box, what it asks for and whom, and the search under way. The dialog
// reads and writes `dialog` and `findWhat` while it is open, so they live
// as long as the program.
struct FindBox {
  FINDREPLACEW dialog{};
  wchar_t findWhat[findWhatUnits] = {};
  HWND window = nullptr;
  std::weak_ptr<terminalTab> pane;
  std::optional<ViewSearch> search;
  HWND stepper = nullptr;  // a message-only window the steps come back to
};

FindBox box;

UINT findMessage() {
  static const UINT id = RegisterWindowMessageW(FINDMSGSTRING);
  return id;
}

// The pane's view while the pane is still open, else null.
HWND viewOf(const std::weak_ptr<terminalTab>& pane) {
  const auto open = pane.lock();
  if (!open || paneIndex(open.get()) < 0 || open->view == nullptr) return nullptr;
  HWND view = static_cast<HWND>(open->view);
  return IsWindow(view) ? view : nullptr;
}

void stopSearch() {
  box.search.reset();
  if (box.stepper != nullptr) KillTimer(box.stepper, stepTimer);
}

// The next step comes at once unless input or painting waits, which it
// lets go first (a posted message would be taken before them).
void stepLater() {
  if (HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) != 0) SetTimer(box.stepper, stepTimer, USER_TIMER_MINIMUM, nullptr);
  else PostMessageW(box.stepper, stepMessage, 0, 0);
}

void sayNotFound(const std::wstring& needle) {
  const std::wstring text = L"Cannot find \"" + needle + L"\".";
  MessageBoxW(box.window, text.c_str(), L"Find", MB_OK | MB_ICONINFORMATION);
}

void stepSearch() {
  if (!box.search) return;
  if (viewOf(box.pane) != box.search->view()) {  // the pane closed
    stopSearch();
    return;
  }
  switch (box.search->step()) {
    case ViewSearch::Step::more:
      stepLater();
      return;
    case ViewSearch::Step::found: {
      const CHARRANGE match = box.search->match();
      const HWND view = box.search->view();
      stopSearch();
      selectForUser(view, match);
      return;
    }
    case ViewSearch::Step::notFound: {
      const std::wstring needle = box.search->ask().needle;
      stopSearch();
      sayNotFound(needle);
      return;
    }
  }
}

LRESULT CALLBACK stepperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == stepMessage || (message == WM_TIMER && wParam == stepTimer)) {
    KillTimer(window, stepTimer);
    stepSearch();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeStepper() {
  static constexpr wchar_t className[] = L"SkarvellFindSteps";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = stepperProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  RegisterClassExW(&wc);  // fails harmlessly when registered already
  return CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// Find Next: a new search from the user's selection (towards the end from
// its end, back from its start), or from the view's start (or end, going
// up) when nothing is selected.
void findNext() {
  stopSearch();
  HWND view = viewOf(box.pane);
  if (view == nullptr) return;
  SearchAsk ask{box.findWhat, (box.dialog.Flags & FR_DOWN) != 0, (box.dialog.Flags & FR_MATCHCASE) != 0};
  if (ask.needle.empty()) return;
  const CHARRANGE selected = userSelectionOf(view);
  const bool any = selected.cpMin >= 0 && selected.cpMin < selected.cpMax;
  const LONG from = any ? (ask.down ? selected.cpMax : selected.cpMin) : (ask.down ? 0 : viewLength(view));
  if (box.stepper == nullptr) box.stepper = makeStepper();
  if (box.stepper == nullptr) return;
  box.search.emplace(view, std::move(ask), from);
  stepSearch();
}

}  // namespace

void openFindBox(HWND owner, const std::shared_ptr<terminalTab>& pane) {
  stopSearch();
  box.pane = pane;
  if (box.window != nullptr) {
    ShowWindow(box.window, SW_SHOW);
    SetForegroundWindow(box.window);
    SetFocus(GetDlgItem(box.window, edt1));
    return;
  }
  findMessage();  // registered before the box can send it
  // A box opened again keeps the text, direction and case of the last one.
  // The first searches up: a pane's newest text is at its end, and what the
  // user looks for is most often the last time it showed.
  const DWORD kept = box.dialog.lStructSize != 0 ? box.dialog.Flags & (FR_DOWN | FR_MATCHCASE) : 0;
  box.dialog = FINDREPLACEW{};
  box.dialog.lStructSize = sizeof box.dialog;
  box.dialog.hwndOwner = owner;
  box.dialog.Flags = kept | FR_HIDEWHOLEWORD;
  box.dialog.lpstrFindWhat = box.findWhat;
  box.dialog.wFindWhatLen = findWhatUnits;
  box.window = FindTextW(&box.dialog);
}

bool findBoxTakes(MSG& message) { return box.window != nullptr && IsDialogMessageW(box.window, &message); }

std::optional<LRESULT> findBoxMessage(UINT message, LPARAM lParam) {
  // A registration that failed gives 0, which no message of the box's is.
  if (message == 0 || message != findMessage()) return std::nullopt;
  const auto* asked = reinterpret_cast<const FINDREPLACEW*>(lParam);
  if (asked == nullptr) return 0;
  if (asked->Flags & FR_DIALOGTERM) {
    stopSearch();
    box.window = nullptr;
  } else if (asked->Flags & FR_FINDNEXT) {
    findNext();
  }
  return 0;
}

}  // namespace skarvell
