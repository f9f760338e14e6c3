// The output pipeline into real rich edit views, with a real message loop.
#include "desktop/output_view_win.hpp"
#include "desktop/pane_view_win.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/terminal_tab.hpp"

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
  EXPECT_EQ(shown(tab), "hello\nworld\ncaf\u00e9!");
  EXPECT_EQ(paneViewText(*tab), "hello\r\nworld\r\ncaf\xc3\xa9!");
  EXPECT_NE(GetWindowLongW(static_cast<HWND>(tab->view), GWL_STYLE) & ES_READONLY, 0);
}

TEST_F(OutputView, AppendsAtTheEndWhereverTheCaretWas) {
  auto tab = pane(0);
  queueOutput(tab, "0123456789", OutputOrigin::peer);
  drain();
  SendMessageW(static_cast<HWND>(tab->view), EM_SETSEL, 2, 5);  // as a user's selection
  queueOutput(tab, "X", OutputOrigin::peer);
  drain();
  EXPECT_EQ(shown(tab), "0123456789X");
}

TEST_F(OutputView, ClearEmptiesTheView) {
  auto tab = pane(0);
  queueOutput(tab, "old text\r\n", OutputOrigin::peer);
  drain();
  queueOutput(tab, "abc\x1b[2J\x1b[Hdef", OutputOrigin::peer);
  drain();
  EXPECT_EQ(shown(tab), "def");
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
  EXPECT_EQ(shown(other).substr(shown(other).size() - 23), "line 2999 of the flood\n");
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
  EXPECT_EQ(shown(tab).substr(shown(tab).size() - 23), "line 2999 of the flood\n");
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
  EXPECT_EQ(shown(tab).substr(shown(tab).size() - 23), "line 2999 of the flood\n");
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
  EXPECT_EQ(view.substr(view.size() - 7), "THE END");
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
  EXPECT_EQ(shown(open), "shown");
}

}  // namespace
}  // namespace skarvell
