#include "desktop/output_view_win.hpp"

#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "common/reader_turn.hpp"
#include "desktop/held_selection.hpp"
#include "desktop/main_window.hpp"
#include "desktop/pane_headers_win.hpp"
#include "desktop/pane_rtf.hpp"
#include "desktop/pane_run_look.hpp"
#include "desktop/pane_view_state_win.hpp"
#include "desktop/pane_view_win.hpp"
#include "desktop/rich_edit_stream_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"
#include "terminal/style_marks.hpp"

namespace skarvell {
namespace {

// Read by writers on any thread, so kept apart from the user-interface
// thread's own handle.
std::atomic<HWND> outputWindow{nullptr};

// While views are still catching up, output comes back on this timer of the
// output window when input or painting waits (a posted message would be taken
// before them), else at once through a posted message. While bytes keep
// arriving it always waits for the timer: a flood then never keeps the
// window's thread busy without a break. A thread that sleeps between its
// messages is the one a busy machine runs first when it is woken (by the
// user's input, say), while one that always has work is just one more of the
// threads that want a core; the readers then take the pauses to feed the
// panes' terminals, whose newest text the next message shows.
constexpr UINT_PTR outputFrameTimer = 0x5B0F;
constexpr UINT outputFrameMs = 10;

void postOutputReady() {
  if (HWND target = outputWindow.load()) PostMessageW(target, outputReadyMessage, 0, 0);
}

void CALLBACK onOutputFrame(HWND, UINT, UINT_PTR, DWORD) { flushOutput(); }

// The views whose own handling of a user's input is running (more than one
// when one's modal loop, a drag or a menu, hands input to another): output
// messages run inside such a loop, and a hold begun there must not make the
// view writable under the user's input.
std::vector<HWND> viewsTakingInput;

bool takingInput(HWND edit) {
  return std::find(viewsTakingInput.begin(), viewsTakingInput.end(), edit) != viewsTakingInput.end();
}

bool readOnly(HWND edit) { return (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0; }

HWND selectedView() {
  const terminalTab* pane = currentPane();
  return pane != nullptr ? static_cast<HWND>(pane->view) : nullptr;
}

CHARRANGE selectionOf(HWND edit) {
  CHARRANGE range{};
  SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  return range;
}

void select(HWND edit, LONG from, LONG to) { SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(from), to); }

// Whether the view shows its last line: its vertical scroll bar is at the
// bottom, or it has none.
bool scrolledToEnd(HWND edit) {
  SCROLLINFO bar{};
  bar.cbSize = sizeof bar;
  bar.fMask = SIF_POS | SIF_PAGE | SIF_RANGE;
  if (!GetScrollInfo(edit, SB_VERT, &bar) || bar.nPage == 0) return true;
  return bar.nPos + static_cast<int>(bar.nPage) > bar.nMax;
}

std::size_t firstCharInSight(HWND edit) {
  const LRESULT line = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  const LRESULT at = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  return at > 0 ? static_cast<std::size_t>(at) : 0;
}

// Scrolls the view so that the line holding `at` is its first in sight.
// In pixels: Wine's rich edit scrolls EM_LINESCROLL's lines by the default
// format's height, not by the lines' own.
void bringLineToTop(HWND edit, std::size_t at) {
  const LRESULT line = SendMessageW(edit, EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(at));
  const LRESULT start = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  POINTL place{};
  SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&place), start);
  POINT scrolled{};
  SendMessageW(edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
  RECT text{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  scrolled.y += place.y - text.top;
  SendMessageW(edit, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
}

// A selection that is not empty is the user's: every change output makes
// leaves the view's selection empty, after the text it put in.
void noteUserSelection(HWND edit, PaneViewState& st) {
  const CHARRANGE now = selectionOf(edit);
  if (now.cpMin < 0 || now.cpMin >= now.cpMax) return;
  st.held = HeldSelection{static_cast<std::size_t>(now.cpMin), static_cast<std::size_t>(now.cpMax)};
  if (!st.heldTop && !scrolledToEnd(edit)) st.heldTop = firstCharInSight(edit);
}

// Writable for the length of one scope, when it was read-only: a held view
// that is read-only was made so for the user's input (for the rest of its
// hold, or while that input is handled), and takes output's changes all the
// same.
class WritableFor {
public:
  explicit WritableFor(HWND edit) : view(edit), wasReadOnly(readOnly(edit)) {
    if (wasReadOnly) SendMessageW(view, EM_SETREADONLY, 0, 0);
  }
  ~WritableFor() {
    if (wasReadOnly) SendMessageW(view, EM_SETREADONLY, 1, 0);
  }
  WritableFor(const WritableFor&) = delete;
  WritableFor& operator=(const WritableFor&) = delete;

private:
  HWND view;
  bool wasReadOnly;
};

const RtfFont& viewRtfFont() {
  static const RtfFont font{narrow(paneViewFaceName()), paneViewTwips / 10};
  return font;
}

// The cursor cell's character (two for a code point beyond U+FFFF) drawn
// again, as in the selected pane or as in another, leaving the view's
// selection and scroll position as they were.
void redrawCursorCell(HWND edit, PaneViewState& st, bool selected) {
  const CHARRANGE before = selectionOf(edit);
  POINT scrolled{};
  SendMessageW(edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
  const auto at = static_cast<LONG>(st.cursorAt);
  const std::wstring cell = viewTextRange(edit, st.cursorAt, st.cursorAt + 2);
  const LONG chars = !cell.empty() && IS_HIGH_SURROGATE(cell[0]) ? 2 : 1;
  {
    const WritableFor writable(edit);
    select(edit, at, at + chars);
    CHARFORMAT2W format = paneViewFormatOf(runLookOf(st.cursorStyle, selected));
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&before));
  }
  SendMessageW(edit, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
  st.cursorSelected = selected;
}

class RichEditViews final : public PaneViewOps {
public:
  // Where the cursor cell is; its look came with the text that holds it.
  void placeCursor(PaneWindow view, std::size_t at) override {
    paneViewState(static_cast<HWND>(view)).cursorAt = at;
  }

  void insertText(PaneWindow view, std::size_t at, std::string_view text) override {
    replace(static_cast<HWND>(view), static_cast<LONG>(at), static_cast<LONG>(at), text);
  }

  void appendText(PaneWindow view, std::string_view text) override {
    replace(static_cast<HWND>(view), -1, -1, text);
  }

  void paneLabelsChanged(terminalTab& tab) override { showPaneLabelNews(tab); }

  void replaceText(PaneWindow view, std::size_t from, std::size_t to, std::string_view text) override {
    replace(static_cast<HWND>(view), static_cast<LONG>(from), static_cast<LONG>(to), text);
  }

  void deleteFront(PaneWindow view, std::size_t chars) override {
    replace(static_cast<HWND>(view), 0, static_cast<LONG>(chars), "");
  }

  // The caret goes to the end, so that scrolling to it shows the newest
  // text, not the oldest. A view holding the user's selection keeps it and
  // is scrolled to its end when its drawing is released.
  void scrollToEnd(PaneWindow view) override {
    HWND edit = static_cast<HWND>(view);
    if (paneViewState(edit).held) return;
    caretToEnd(edit);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  }

  // A rich edit paints inside every change while drawing is on; with it off,
  // changes cost a fraction and the view is painted once afterwards. While
  // held the view is also writable, so its changes need no style change each
  // (two read-only toggles cost more than the change itself in a flood):
  // no paint shows it then, and every input the user gives it meanwhile is
  // handled read-only (ViewInputGuard). The user's selection is kept aside
  // meanwhile, since every change moves the view's own.
  void holdDrawing(PaneWindow view) override {
    HWND edit = static_cast<HWND>(view);
    SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
    if (!takingInput(edit)) SendMessageW(edit, EM_SETREADONLY, 0, 0);
    noteUserSelection(edit, paneViewState(edit));
    paneViewState(edit).drawingHeld = true;
  }

  // Older text went in before the newest and outdated text was removed from
  // the start, each leaving the caret there; it goes back to the end first,
  // so every view shows its newest text as appending alone would, and then
  // to the cursor cell, which is on the last screen rows and so stays in
  // sight (a caret at the end would sit where nothing is typed). The user's
  // selection, if it lived through the changes, is the view's again, and
  // the view, without moving it, stays on the line the user had scrolled to
  // (a match Find showed, a line being read), or follows its end when that
  // was in sight. The paint itself
  // comes with WM_PAINT, before the next output message (that one waits for
  // the frame timer while a paint is due).
  void releaseDrawing(PaneWindow view) override {
    HWND edit = static_cast<HWND>(view);
    PaneViewState& st = paneViewState(edit);
    st.drawingHeld = false;
    if (!readOnly(edit)) SendMessageW(edit, EM_SETREADONLY, 1, 0);
    if (st.held) {
      select(edit, static_cast<LONG>(st.held->from), static_cast<LONG>(st.held->to));
      if (st.heldTop) bringLineToTop(edit, *st.heldTop);
      else SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
      st.held.reset();
      st.heldTop.reset();
    } else {
      st.heldTop.reset();
      caretToEnd(edit);
      if (st.cursorAt != noCursor) select(edit, static_cast<LONG>(st.cursorAt), static_cast<LONG>(st.cursorAt));
    }
    SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(edit, nullptr, FALSE);
  }

private:
  static void caretToEnd(HWND edit) { select(edit, -1, -1); }

  // Styled text goes in as RTF, every run in its look; text without marks
  // with EM_REPLACESEL, which gives it the format at the insertion point: in
  // a view that holds formatted text that point is set to the default first
  // (after the replaced text is gone, so that its format is not the one
  // taken).
  static void replace(HWND edit, LONG from, LONG to, std::string_view text) {
    PaneViewState& st = paneViewState(edit);
    noteUserSelection(edit, st);  // one made while output held the view
    const WritableFor writable(edit);
    select(edit, from, to);
    const CHARRANGE replaced = selectionOf(edit);
    // A change over the selected text may put the same text back where it
    // was (screen rows that scroll into the history stay where they were in
    // the view): the selection then stays.
    const std::wstring selectedText =
        st.held && static_cast<std::size_t>(replaced.cpMin) < st.held->to &&
                static_cast<std::size_t>(replaced.cpMax) > st.held->from
            ? viewTextRange(edit, st.held->from, st.held->to)
            : std::wstring();
    if (term::hasStyleMarks(text)) {
      const bool selected = edit == selectedView();
      streamRtfIntoSelection(edit, styledTextRtf(text, viewRtfFont(), selected));
      st.styled = true;
      term::forEachStyledRun(text, [&](std::string_view, const term::CellStyle& style) {
        if (!style.has(term::cursorCell)) return;
        st.cursorStyle = style;
        st.cursorSelected = selected;
      });
    } else {
      if (st.styled) {
        if (replaced.cpMin < replaced.cpMax) SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L""));
        CHARFORMAT2W format = paneViewDefaultFormat();
        SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
      }
      const WideText units = utf(text);
      SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(units.get() ? units.get() : L""));
    }
    if (st.held) {
      const auto start = static_cast<std::size_t>(replaced.cpMin), end = static_cast<std::size_t>(replaced.cpMax);
      const auto inserted = static_cast<std::size_t>(std::max(0L, selectionOf(edit).cpMax - replaced.cpMin));
      const HeldSelection was = *st.held;
      st.held = afterChange(was, start, end, inserted);
      if (!st.held && !selectedText.empty() && viewTextRange(edit, was.from, was.to) == selectedText)
        st.held = was;
      if (st.heldTop) st.heldTop = positionAfterChange(*st.heldTop, start, end, inserted);
    }
  }
};

}  // namespace

ViewInputGuard::ViewInputGuard(HWND view) {
  if (!readOnly(view)) SendMessageW(view, EM_SETREADONLY, 1, 0);
  viewsTakingInput.push_back(view);
}

ViewInputGuard::~ViewInputGuard() { viewsTakingInput.pop_back(); }

void installOutputWindow(HWND window) {
  outputWindow.store(window);
  setOutputWaker(postOutputReady);
}

void showCursorsForSelectedPane() {
  const HWND selected = selectedView();
  forEachPaneViewState([selected](HWND view, PaneViewState& st) {
    const bool now = view == selected;
    if (st.cursorAt != noCursor && st.cursorSelected != now) redrawCursorCell(view, st, now);
  });
}

CHARRANGE userSelectionOf(HWND view) {
  const PaneViewState& st = paneViewState(view);
  if (st.held) return {static_cast<LONG>(st.held->from), static_cast<LONG>(st.held->to)};
  return selectionOf(view);
}

void selectForUser(HWND view, CHARRANGE range) {
  PaneViewState& st = paneViewState(view);
  SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  if (st.drawingHeld && range.cpMin >= 0 && range.cpMin < range.cpMax)
    st.held = HeldSelection{static_cast<std::size_t>(range.cpMin), static_cast<std::size_t>(range.cpMax)};
  // A view without the focus hides its selection (the Find box has it).
  SendMessageW(view, EM_HIDESELECTION, FALSE, 0);
  SendMessageW(view, EM_SCROLLCARET, 0, 0);
}

std::unique_ptr<PaneViewOps> makeRichEditViews() { return std::make_unique<RichEditViews>(); }

void flushOutput() {
  // Readers let an output message finish first (common/reader_turn.hpp).
  const WindowAtWork atWork;
  // A selected pane chosen by a path that gave its view no focus.
  showCursorsForSelectedPane();
  RichEditViews views;
  HWND window = outputWindow.load();
  const OutputProgress progress = flushOutputTo(processOutput(), views);
  if (!progress.more) {
    if (window) KillTimer(window, outputFrameTimer);
    return;
  }
  if (window == nullptr) return;
  // The timer is the backstop either way; re-setting it restarts its period.
  SetTimer(window, outputFrameTimer, outputFrameMs, onOutputFrame);
  if (!progress.arriving && HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)) == 0) postOutputReady();
}

}  // namespace skarvell
