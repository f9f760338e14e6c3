// The output pipeline into real rich edit views, with a real message loop.
#include "desktop/output_view_win.hpp"
#include "desktop/pane_view_win.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "desktop/main_window.hpp"
#include "desktop/pane_palette.hpp"
#include "desktop/pane_run_look.hpp"
#include "desktop/terminal_keys_win.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/terminal_tab.hpp"
#include "terminal/style_marks.hpp"
#include "../panes/cursor_blank.hpp"

namespace skarvell {
namespace {

// Wake-ups asked for by writers; the output messages the flush posts to
// itself while views catch up are not counted.
std::atomic<int> wakeUps{0};
std::atomic<HWND> wakeTarget{nullptr};

void countedWakeUp() {
  ++wakeUps;
  PostMessageW(wakeTarget.load(), outputReadyMessage, 0, 0);
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == outputReadyMessage) {
    flushOutput();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class OutputView : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    LoadLibraryW(L"Msftedit.dll");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkarvellOutputTestHost";
    RegisterClassExW(&wc);
  }
  void SetUp() override {
    host = CreateWindowExW(0, L"SkarvellOutputTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           900, 700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    installOutputWindow(host);
    wakeTarget = host;
    setOutputWaker(countedWakeUp);
    drain();
    wakeUps = 0;
  }
  void TearDown() override {
    drain();
    tabs.clear();
    currentTab = -1;
    DestroyWindow(host);
  }

  std::shared_ptr<terminalTab> pane(int y) {
    HWND view = CreateWindowExW(0, L"RICHEDIT50W", L"",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_READONLY |
                                    ES_AUTOVSCROLL | ES_MULTILINE,
                                0, y, 600, 200, host, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(view, nullptr);
    setUpPaneView(view, nullptr);  // as every pane view is made (in the system font here)
    auto tab = makeTerminalTab(nullptr, "pane", "Telnet");
    tab->view = view;
    tabs.push_back(tab);
    return tab;
  }

  // Runs the message loop until the output queue is worked off (bounded).
  void drain() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    MSG msg;
    while (std::chrono::steady_clock::now() < deadline) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!processOutput().pending() && !processOutput().viewsBehind()) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    ADD_FAILURE() << "output was not worked off";
  }

  // The view's text with line ends as LF, whatever the control reports.
  static std::string shown(const std::shared_ptr<terminalTab>& tab) {
    const int n = GetWindowTextLengthW(static_cast<HWND>(tab->view));
    std::wstring units(static_cast<std::size_t>(n) + 1, L'\0');
    units.resize(static_cast<std::size_t>(GetWindowTextW(static_cast<HWND>(tab->view), units.data(), n + 1)));
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (units[i] == L'\r') {
        out += '\n';
        if (i + 1 < units.size() && units[i + 1] == L'\n') ++i;
      } else {
        out += narrow(std::wstring_view(&units[i], 1));
      }
    }
    return out;
  }

  static int firstVisibleLine(const std::shared_ptr<terminalTab>& tab) {
    return static_cast<int>(SendMessageW(static_cast<HWND>(tab->view), EM_GETFIRSTVISIBLELINE, 0, 0));
  }

  HWND host = nullptr;
};

TEST_F(OutputView, BurstFromAWorkerIsOneWakeUpAndLandsInOrder) {
  auto tab = pane(0);
  currentTab = 0;
  std::thread writer([tab] {
    queueOutput(tab, "hello\r\n", OutputOrigin::peer);
    queueOutput(tab, "\x1b[31mworld\x1b[0m\r\n", OutputOrigin::peer);
    queueOutput(tab, std::string("caf\xc3\xa9\0\x07!", 8), OutputOrigin::peer);
  });
  writer.join();
  drain();
  EXPECT_EQ(wakeUps.load(), 1);
  EXPECT_EQ(shown(tab), withCursorBlank("hello\nworld\ncaf\u00e9!"));
  EXPECT_EQ(paneViewText(*tab), withCursorBlank("hello\r\nworld\r\ncaf\xc3\xa9!"));
  EXPECT_NE(GetWindowLongW(static_cast<HWND>(tab->view), GWL_STYLE) & ES_READONLY, 0);
}

TEST_F(OutputView, AppendsAtTheEndWhereverTheCaretWas) {
  auto tab = pane(0);
  queueOutput(tab, "0123456789", OutputOrigin::peer);
  drain();
  SendMessageW(static_cast<HWND>(tab->view), EM_SETSEL, 2, 5);  // as a user's selection
  queueOutput(tab, "X", OutputOrigin::peer);
  drain();
  EXPECT_EQ(shown(tab), withCursorBlank("0123456789X"));
}

TEST_F(OutputView, ClearEmptiesTheView) {
  auto tab = pane(0);
  queueOutput(tab, "old text\r\n", OutputOrigin::peer);
  drain();
  queueOutput(tab, "abc\x1b[2J\x1b[Hdef", OutputOrigin::peer);
  drain();
  EXPECT_EQ(shown(tab), withCursorBlank("def"));
}

// Only the selected pane is sent EM_SCROLLCARET (the rich edit itself may
// still keep its caret in view while text is replaced).
TEST_F(OutputView, TheSelectedPaneFollowsItsOutput) {
  auto selected = pane(0), other = pane(220);
  currentTab = 0;
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\r\n";
  queueOutput(selected, lines, OutputOrigin::peer);
  queueOutput(other, lines, OutputOrigin::peer);
  drain();
  EXPECT_GT(firstVisibleLine(selected), 100);
  EXPECT_EQ(shown(other), shown(selected));
}

// A pane that is not selected is not scrolled by the pipeline, but it shows
// its newest text all the same: a view brought to its text in several steps
// (older text filled in before the newest, outdated text removed) keeps its
// caret at the end, as appending alone would.
TEST_F(OutputView, APaneThatIsNotSelectedShowsItsNewestTextAfterAFlood) {
  auto selected = pane(0), other = pane(220);
  currentTab = 0;
  queueOutput(selected, "quiet\r\n", OutputOrigin::peer);
  for (int i = 0; i < 3000; ++i) queueOutput(other, "line " + std::to_string(i) + " of the flood\r\n", OutputOrigin::peer);
  drain();
  const HWND view = static_cast<HWND>(other->view);
  const int lines = static_cast<int>(SendMessageW(view, EM_GETLINECOUNT, 0, 0));
  EXPECT_GT(firstVisibleLine(other), lines - 20) << "of " << lines << " lines";
  EXPECT_EQ(shown(other).substr(shown(other).size() - 24), withCursorBlank("line 2999 of the flood\n"));
}

// A view takes changes only while its drawing is held, when it cannot be
// seen: after every message of a flood, a view that shows is read-only.
TEST_F(OutputView, AViewThatShowsIsReadOnlyThroughoutAFlood) {
  auto tab = pane(0);
  currentTab = 0;
  for (int i = 0; i < 3000; ++i) queueOutput(tab, "line " + std::to_string(i) + " of the flood\r\n", OutputOrigin::peer);
  const HWND view = static_cast<HWND>(tab->view);
  int held = 0, writableWhileShown = 0;
  MSG msg;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < deadline;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      const LONG style = GetWindowLongW(view, GWL_STYLE);
      if ((style & WS_VISIBLE) == 0) ++held;
      else if ((style & ES_READONLY) == 0) ++writableWhileShown;
    } else if (!processOutput().pending() && !processOutput().viewsBehind()) {
      break;
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  EXPECT_GT(held, 0);  // the flood was taken in with drawing held
  EXPECT_EQ(writableWhileShown, 0);
  EXPECT_NE(GetWindowLongW(view, GWL_STYLE) & ES_READONLY, 0);
  EXPECT_EQ(shown(tab).substr(shown(tab).size() - 24), withCursorBlank("line 2999 of the flood\n"));
}

// Output messages that run while a view handles a user's input (in a modal
// loop of the control's own, such as a drag) hold its drawing but leave it
// read-only: at the end of every one of them the view takes no edit.
TEST_F(OutputView, OutputDuringAViewsInputLeavesItReadOnly) {
  auto tab = pane(0);
  currentTab = 0;
  for (int i = 0; i < 3000; ++i) queueOutput(tab, "line " + std::to_string(i) + " of the flood\r\n", OutputOrigin::peer);
  const HWND view = static_cast<HWND>(tab->view);
  int held = 0, writable = 0;
  {
    const ViewInputGuard input(view);
    for (int i = 0; i < 2000 && (processOutput().pending() || processOutput().viewsBehind()); ++i) {
      flushOutput();
      const LONG style = GetWindowLongW(view, GWL_STYLE);
      if ((style & WS_VISIBLE) == 0) ++held;
      if ((style & ES_READONLY) == 0) ++writable;
    }
  }
  EXPECT_GT(held, 0);  // output held the view's drawing meanwhile
  EXPECT_EQ(writable, 0);
  drain();
  EXPECT_EQ(shown(tab).substr(shown(tab).size() - 24), withCursorBlank("line 2999 of the flood\n"));
}

TEST_F(OutputView, TrimKeepsTheLastHundredThousandCodePoints) {
  auto tab = pane(0);
  currentTab = 0;
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += std::string(99, 'a') + "\r\n";
  for (int i = 0; i < 170; ++i) queueOutput(tab, lines, OutputOrigin::peer);
  queueOutput(tab, "THE END", OutputOrigin::peer);
  drain();
  EXPECT_LE(tab->buf.size(), 160000u);
  EXPECT_GE(tab->buf.size(), 100000u);
  const std::string view = shown(tab);
  EXPECT_EQ(view.substr(view.size() - 8), withCursorBlank("THE END"));
  const std::string text = paneViewText(*tab);
  std::string expected;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) expected += text[i];
  EXPECT_EQ(view, expected);
  // Windows' default limit (32,767 characters) would cut the view short;
  // Wine ignores it, so the limit itself is read.
  EXPECT_GE(SendMessageW(static_cast<HWND>(tab->view), EM_GETLIMITTEXT, 0, 0), 160000);
  // The selected pane still shows its end after the whole text was replaced.
  EXPECT_GT(firstVisibleLine(tab), 500);
}

TEST_F(OutputView, ClosedPaneGetsNothingWhileOthersDo) {
  auto closing = pane(0), open = pane(220);
  queueOutput(closing, "never shown", OutputOrigin::peer);
  queueOutput(open, "shown", OutputOrigin::peer);
  markClosed(*closing);
  drain();
  EXPECT_EQ(shown(closing), "");
  EXPECT_EQ(shown(open), withCursorBlank("shown"));
}

// Styled text put into views by the rich edit calls themselves, without the
// pipeline: what each character is drawn in, where the caret and the user's
// selection go, what a copy gives.
class StyledView : public OutputView {
protected:
  using CellColor = term::CellColor;
  using CellStyle = term::CellStyle;

  static std::string mark(const CellStyle& style) {
    std::string out;
    term::appendStyleMark(out, style);
    return out;
  }

  // One change as the pipeline makes it: drawing held around it.
  template <typename Change>
  void change(HWND view, Change&& f) {
    ops->holdDrawing(view);
    f(*ops);
    ops->releaseDrawing(view);
  }

  static CHARFORMAT2W formatAt(HWND view, LONG at) {
    const CHARRANGE kept = selection(view);
    SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(at), at + 1);
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    SendMessageW(view, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    return f;
  }
  static COLORREF rgbOf(Rgb c) { return RGB(c.r, c.g, c.b); }
  static CHARRANGE selection(HWND view) {
    CHARRANGE r{};
    SendMessageW(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }

  // Whether the character at `at` is drawn in `text` on `back`.
  static ::testing::AssertionResult drawnIn(HWND view, LONG at, Rgb text, Rgb back) {
    const CHARFORMAT2W f = formatAt(view, at);
    if ((f.dwEffects & (CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR)) == 0 && f.crTextColor == rgbOf(text) &&
        f.crBackColor == rgbOf(back))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "character " << at << " is drawn in " << std::hex << f.crTextColor
                                         << " on " << f.crBackColor << " (effects " << f.dwEffects << "), not "
                                         << rgbOf(text) << " on " << rgbOf(back);
  }

  std::unique_ptr<PaneViewOps> ops = makeRichEditViews();
};

TEST_F(StyledView, RunsAreDrawnInTheirColoursAndEffects) {
  auto tab = pane(0);
  currentTab = 0;
  const HWND view = static_cast<HWND>(tab->view);
  // "ab" in palette 1 on 4, "c" in 196 on RGB, "d" reversed, "e" underlined, a line end, "f" in the default.
  const std::string styled = mark({CellColor::index(1), CellColor::index(4), 0}) + "ab" +
                             mark({CellColor::index(196), CellColor::rgb(10, 20, 30), 0}) + "c" +
                             mark({{}, {}, term::reverse}) + "d" + mark({{}, {}, term::underline}) + "e\r\nf";
  change(view, [&](PaneViewOps& o) { o.appendText(view, styled); });
  EXPECT_EQ(shown(tab), "abcde\nf");
  EXPECT_TRUE(drawnIn(view, 0, paletteColor(1), paletteColor(4)));
  EXPECT_TRUE(drawnIn(view, 1, paletteColor(1), paletteColor(4)));
  EXPECT_TRUE(drawnIn(view, 2, {255, 0, 0}, {10, 20, 30}));
  EXPECT_TRUE(drawnIn(view, 3, viewBackgroundRgb, viewTextRgb));
  EXPECT_TRUE(drawnIn(view, 4, viewTextRgb, viewBackgroundRgb));
  EXPECT_NE(formatAt(view, 4).dwEffects & CFE_UNDERLINE, 0u);
  EXPECT_EQ(formatAt(view, 3).dwEffects & CFE_UNDERLINE, 0u);
  EXPECT_TRUE(drawnIn(view, 6, viewTextRgb, viewBackgroundRgb));
  // Every run is in the views' face and size, the fixed-pitch face they draw in.
  for (LONG at : {0, 2, 6}) {
    const CHARFORMAT2W f = formatAt(view, at);
    EXPECT_EQ(std::wstring(f.szFaceName), paneViewFaceName()) << at;
    EXPECT_EQ(f.yHeight, paneViewTwips) << at;
  }
  // Replaced in the middle: the new runs in their colours, the rest as it was.
  change(view, [&](PaneViewOps& o) {
    o.replaceText(view, 1, 3, mark({CellColor::index(2), {}, term::bold}) + "XY");
  });
  EXPECT_EQ(shown(tab), "aXYde\nf");
  EXPECT_TRUE(drawnIn(view, 0, paletteColor(1), paletteColor(4)));
  EXPECT_TRUE(drawnIn(view, 1, paletteColor(10), viewBackgroundRgb));  // bold green is bright green
  EXPECT_NE(formatAt(view, 2).dwEffects & CFE_BOLD, 0u);
  EXPECT_TRUE(drawnIn(view, 3, viewBackgroundRgb, viewTextRgb));
}

TEST_F(StyledView, PlainTextNextToColouredTextIsDrawnInTheDefault) {
  auto tab = pane(0);
  currentTab = 0;
  const HWND view = static_cast<HWND>(tab->view);
  const CellStyle red{CellColor::index(1), CellColor::index(4), term::underline | term::bold};
  change(view, [&](PaneViewOps& o) { o.appendText(view, mark(red) + "abc" + mark(red) + "\r\n" + mark(red) + "def"); });
  change(view, [&](PaneViewOps& o) {
    o.appendText(view, "G");          // after a coloured character
    o.insertText(view, 2, "H");       // between two coloured ones
    o.replaceText(view, 5, 7, "IJ");  // in place of coloured text ("de")
    o.insertText(view, 5, "K");       // at the start of a coloured line
  });
  EXPECT_EQ(shown(tab), "abHc\nKIJfG");
  for (LONG at : {2, 5, 6, 7, 9}) {
    EXPECT_TRUE(drawnIn(view, at, viewTextRgb, viewBackgroundRgb));
    EXPECT_EQ(formatAt(view, at).dwEffects & (CFE_UNDERLINE | CFE_BOLD), 0u) << at;
  }
  for (LONG at : {0, 3, 8}) EXPECT_TRUE(drawnIn(view, at, paletteColor(9), paletteColor(4)));
}

TEST_F(StyledView, TheUsersSelectionLivesThroughChangesAroundIt) {
  auto tab = pane(0);
  currentTab = 0;
  const HWND view = static_cast<HWND>(tab->view);
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(100 + i) + "\r\n";  // 9 characters each
  change(view, [&](PaneViewOps& o) {
    o.appendText(view, lines + "screen");
    o.scrollToEnd(view);
  });
  SendMessageW(view, EM_SETSEL, 18, 26);  // as a user's: "line 102"
  const CHARRANGE before = selection(view);
  ASSERT_EQ(before.cpMax - before.cpMin, 8);
  change(view, [&](PaneViewOps& o) {
    o.insertText(view, 0, mark({CellColor::index(3), {}, 0}) + "older\r\n");                     // 6 before it
    o.replaceText(view, 546, 552, mark({CellColor::index(2), {}, term::cursorCell}) + "SCREEN");  // after it
    o.deleteFront(view, 3);                                                                       // 3 before it
    o.appendText(view, "\r\nmore");
    o.placeCursor(view, 546);
    o.scrollToEnd(view);
  });
  const CHARRANGE after = selection(view);
  EXPECT_EQ(after.cpMin, 18 + 3);
  EXPECT_EQ(after.cpMax, 26 + 3);
  wchar_t text[16] = {};
  TEXTRANGEW range{after, text};
  SendMessageW(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(std::wstring(text), L"line 102");
  // Selecting it brought it into sight, and the view stays there.
  const auto selectedLine = static_cast<int>(SendMessageW(view, EM_EXLINEFROMCHAR, 0, after.cpMin));
  EXPECT_LE(firstVisibleLine(tab), selectedLine);
  EXPECT_GT(firstVisibleLine(tab) + 10, selectedLine);
  // Replaced, its text takes the selection with it: the caret goes to the cursor cell.
  change(view, [&](PaneViewOps& o) {
    o.replaceText(view, 20, 25, "x");
    o.placeCursor(view, 500);
  });
  EXPECT_EQ(selection(view).cpMin, 500);
  EXPECT_EQ(selection(view).cpMax, 500);
}

// A user who scrolled back to a line and selected it (or whom Find took
// there) goes on seeing it while output comes in and older text leaves.
TEST_F(StyledView, AViewScrolledBackToASelectionStaysThereThroughOutput) {
  auto tab = pane(0);
  currentTab = 0;
  const HWND view = static_cast<HWND>(tab->view);
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(100 + i) + "\r\n";  // 9 characters each
  change(view, [&](PaneViewOps& o) {
    o.appendText(view, lines);
    o.scrollToEnd(view);
  });
  ASSERT_GT(firstVisibleLine(tab), 150);
  // Scrolled back so that line 40 is the first in sight, as a user would.
  POINTL place{};
  SendMessageW(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&place), 40 * 9);
  POINT scrolled{};
  SendMessageW(view, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
  RECT textArea{};
  SendMessageW(view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&textArea));
  scrolled.y += place.y - textArea.top;
  SendMessageW(view, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scrolled));
  ASSERT_EQ(firstVisibleLine(tab), 40);
  SendMessageW(view, EM_SETSEL, 45 * 9, 45 * 9 + 8);  // "line 145", as a user's
  for (int burst = 0; burst < 3; ++burst) {
    change(view, [&](PaneViewOps& o) {
      o.deleteFront(view, 9 * 5);  // five lines trimmed off the history
      std::string more;
      for (int i = 0; i < 30; ++i) more += "next " + std::to_string(100 + i) + "\r\n";
      o.appendText(view, more);
      o.scrollToEnd(view);
    });
  }
  const CHARRANGE kept = selection(view);
  EXPECT_EQ(kept.cpMin, 30 * 9);
  const LRESULT top = SendMessageW(view, EM_LINEINDEX, static_cast<WPARAM>(firstVisibleLine(tab)), 0);
  wchar_t text[16] = {};
  TEXTRANGEW range{{static_cast<LONG>(top), static_cast<LONG>(top) + 8}, text};
  SendMessageW(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(std::wstring(text), L"line 140");
}

// Screen rows that scroll into the history stay where they were in the
// view: a change that puts the same text back over a selection keeps it.
TEST_F(StyledView, TheSelectionStaysWhenItsTextComesBackInPlace) {
  auto tab = pane(0);
  currentTab = 0;
  const HWND view = static_cast<HWND>(tab->view);
  change(view, [&](PaneViewOps& o) { o.appendText(view, "banner\r\nred-word\r\nash$ "); });
  SendMessageW(view, EM_SETSEL, 8, 16);  // "red-word", as a user's
  change(view, [&](PaneViewOps& o) {
    o.replaceText(view, 0, 20, "banner\r\n" + mark({CellColor::index(1), {}, 0}) + "red-word\r\nash$ seq\r\n1\r\n");
    o.appendText(view, "2");
  });
  EXPECT_EQ(selection(view).cpMin, 8);
  EXPECT_EQ(selection(view).cpMax, 16);
  // Other text in its place takes it.
  change(view, [&](PaneViewOps& o) { o.replaceText(view, 0, 20, "banner\r\nnew-text\r\n"); });
  EXPECT_EQ(selection(view).cpMin, selection(view).cpMax);
}

TEST_F(StyledView, TheCursorCellIsSolidInTheSelectedPaneAndMutedInOthers) {
  auto first = pane(0), second = pane(220);
  currentTab = 0;
  const HWND one = static_cast<HWND>(first->view), two = static_cast<HWND>(second->view);
  const CellStyle cursor{CellColor::index(2), {}, term::cursorCell};
  const std::string row = "$ " + mark(cursor) + " " + mark({}) + "  ";
  for (HWND view : {one, two}) {
    change(view, [&](PaneViewOps& o) {
      o.appendText(view, "history\r\n" + row);
      o.placeCursor(view, 10);
    });
  }
  const RunLook solid = runLookOf(cursor, true), idle = runLookOf(cursor, false);
  EXPECT_EQ(solid.back, paletteColor(2));
  EXPECT_TRUE(drawnIn(one, 10, solid.text, solid.back));
  EXPECT_TRUE(drawnIn(two, 10, idle.text, idle.back));
  EXPECT_TRUE(drawnIn(one, 11, viewTextRgb, viewBackgroundRgb));
  // The caret sits on the cursor cell, not at the end.
  for (HWND view : {one, two}) {
    EXPECT_EQ(selection(view).cpMin, 10);
    EXPECT_EQ(selection(view).cpMax, 10);
  }
  currentTab = 1;
  showCursorsForSelectedPane();
  EXPECT_TRUE(drawnIn(one, 10, idle.text, idle.back));
  EXPECT_TRUE(drawnIn(two, 10, solid.text, solid.back));
  EXPECT_TRUE(drawnIn(two, 9, viewTextRgb, viewBackgroundRgb));
  EXPECT_TRUE(drawnIn(two, 11, viewTextRgb, viewBackgroundRgb));
  EXPECT_EQ(selection(two).cpMin, 10);
}

// The views ask for fixed pitch, so that where Consolas is missing the
// system's stand-in is fixed pitch too; under Wine they draw in the copy of
// that stand-in (pane_view_face_win.hpp), which is fixed pitch as well.
TEST_F(StyledView, ViewsDrawInAFixedPitchFace) {
  auto tab = pane(0);
  const HWND view = static_cast<HWND>(tab->view);
  change(view, [&](PaneViewOps& o) { o.appendText(view, mark({CellColor::index(1), {}, 0}) + "x"); });
  const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (underWine) {
    EXPECT_EQ(paneViewFaceName(), L"Skarvell Pane Text");
  }
  EXPECT_EQ(std::wstring(formatAt(view, 0).szFaceName), paneViewFaceName());
  HDC screen = GetDC(nullptr);
  for (const std::wstring& face : {std::wstring(L"Consolas"), paneViewFaceName()}) {
    LOGFONTW asked = paneViewFontAsked(-14);
    lstrcpynW(asked.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&asked);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextMetricsW(screen, &metrics);
    GetTextFaceW(screen, LF_FACESIZE, chosen);
    SIZE narrow{}, wide{};
    GetTextExtentPoint32W(screen, L"iiiiiiiiii", 10, &narrow);
    GetTextExtentPoint32W(screen, L"WWWWWWWWWW", 10, &wide);
    SelectObject(screen, old);
    DeleteObject(font);
    std::printf("asked for %ls: drawn in %ls\n", face.c_str(), chosen);
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "variable pitch: " << narrow.cx;  // set means variable
    EXPECT_EQ(narrow.cx, wide.cx);
  }
  ReleaseDC(nullptr, screen);
}

TEST_F(StyledView, CopyGivesPlainTextAlone) {
  auto tab = pane(0);
  currentTab = 0;
  const HWND view = static_cast<HWND>(tab->view);
  ASSERT_TRUE(subclassPaneView(view, tab));
  change(view, [&](PaneViewOps& o) {
    o.appendText(view, mark({CellColor::index(1), {}, term::bold}) + "red" + mark({}) + " plain\r\n" +
                           mark({{}, {}, term::cursorCell}) + "c" + mark({}) + "aret");
    o.placeCursor(view, 10);
  });
  const UINT rtfFormat = RegisterClipboardFormatW(L"Rich Text Format");
  // A key with Ctrl (and Shift) down in the thread's key state.
  const auto key = [&](UINT vk, bool shift) {
    BYTE keys[256] = {};
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    if (shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(view, WM_KEYDOWN, vk, 1 | (vk == VK_INSERT ? 1L << 24 : 0));
    SendMessageW(view, WM_KEYUP, vk, 1 | (vk == VK_INSERT ? 1L << 24 : 0) | (3L << 30));
    const BYTE none[256] = {};
    SetKeyboardState(const_cast<BYTE*>(none));
  };
  const struct {
    const char* what;
    std::function<void()> copy;
  } ways[] = {
      {"WM_COPY", [&] { SendMessageW(view, WM_COPY, 0, 0); }},
      {"WM_CUT", [&] { SendMessageW(view, WM_CUT, 0, 0); }},
      {"Ctrl+Shift+C", [&] { key('C', true); }},
      {"Ctrl+Insert", [&] { key(VK_INSERT, false); }},
  };
  for (const auto& way : ways) {
    ASSERT_TRUE(OpenClipboard(host));
    EmptyClipboard();
    CloseClipboard();
    SendMessageW(view, EM_SETSEL, 0, -1);
    way.copy();
    EXPECT_EQ(clipboardText(host), "red plain\r\ncaret") << way.what;
    EXPECT_FALSE(IsClipboardFormatAvailable(rtfFormat)) << way.what;
    EXPECT_EQ(shown(tab), "red plain\ncaret");
  }
}

}  // namespace
}  // namespace skarvell
