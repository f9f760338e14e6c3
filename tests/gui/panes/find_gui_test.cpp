// Find in a pane in the real program: a scripted peer fills a pane with
// 10,000 lines; Ctrl+Shift+F (and the pane menu's item) opens the system's
// Find box, driven here by its own controls' messages, and each Find Next
// selects its match in the pane's view, read back from the view itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "common/wide_text_win.hpp"
#include "find_box_driver.hpp"
#include "pane_gui_steps.hpp"
#include "remote_block.hpp"
#include "screen_pixels.hpp"
#include "support/host_process.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

constexpr int lineCount = 10000;
const std::string lastLine = "end of the lines";
const std::string moreOutput = "output after the find";

// "00042 thread" on every line but 2500 ("00042 Needle") and 7500 ("needle").
std::string lines() {
  std::string out;
  char line[32];
  for (int n = 0; n < lineCount; ++n) {
    std::snprintf(line, sizeof line, "%05d %s\r\n", n, n == 2500 ? "Needle" : n == 7500 ? "needle" : "thread");
    out += line;
  }
  return out + lastLine + "\r\n";
}

struct Found {
  std::string text;    // the selected text
  std::string before;  // the six characters before it
  friend bool operator==(const Found&, const Found&) = default;
};
std::ostream& operator<<(std::ostream& out, const Found& f) { return out << '"' << f.before << '|' << f.text << '"'; }

class FindInPane : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(rig.ready());
    ASSERT_TRUE(block.ready());
    // Both panes open before any Find box does (whose dialog the form's
    // connect would take for its own message box).
    openFilledPane(0);
    openFilledPane(1);
    // The second pane took room from the first, whose view is made again
    // for its new size: the finds wait until it holds still.
    view = rig.view(0);
    waitSteady();
  }

  // Until the view's length held for half a second (bounded).
  void waitSteady() {
    long last = -1;
    int same = 0;
    for (int i = 0; i < 300 && same < 5; ++i) {
      std::this_thread::sleep_for(100ms);
      const long now = block.viewLength(view, 0);
      same = now == last ? same + 1 : 0;
      last = now;
    }
    ASSERT_EQ(same, 5) << "the view kept changing";
  }

  // A new pane, filled by the peer; its view is the one searched and read.
  void openFilledPane(std::size_t index) {
    ASSERT_TRUE(openTelnetPane(rig, server.port(), lastLine, 60s));
    ASSERT_EQ(rig.views().size(), index + 1);
    view = rig.view(index);
    // The view fills in older text at its front after the newest shows:
    // every line is in it once it holds 13 characters a line.
    ASSERT_TRUE(waitUntil([&] { return block.viewLength(view, 0) >= 13L * lineCount; }, 60s))
        << block.viewLength(view, 0);
  }

  void pressCtrlShiftF() {
    withModifiers(rig.program(), true, [&] {
      sendMessage(view, WM_KEYDOWN, 'F', 1);
      sendMessage(view, WM_KEYUP, 'F', 0xC0000001);
    });
  }
  void TearDown() override { done = true; }

  HWND findBox() const { return findBoxOf(pid); }

  HWND waitForFindBox() const {
    HWND box = nullptr;
    waitUntil([&] { return (box = findBox()) != nullptr; }, 15s);
    return box;
  }

  CHARRANGE selection() const {
    CHARRANGE range{-1, -1};
    if (!block.put(0, &range, sizeof range)) return range;
    sendMessage(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(block.at(0)));
    block.get(0, &range, sizeof range);
    return range;
  }

  std::string textAt(LONG from, LONG to) const {
    if (from < 0 || to <= from || to - from > 64) return {};
    wchar_t text[80] = {};
    TEXTRANGEW range{{from, to}, reinterpret_cast<LPWSTR>(block.at(64))};
    if (!block.put(0, &range, sizeof range)) return {};
    const auto got = static_cast<std::size_t>(sendMessage(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(block.at(0))));
    block.get(64, text, std::min<std::size_t>(got, 64) * sizeof(wchar_t));
    return narrowText(std::wstring(text, std::min<std::size_t>(got, 64)));
  }

  // Where the view draws a character, on the screen.
  POINT onScreen(LONG at) const {
    POINTL place{-1, -1};
    if (!block.put(0, &place, sizeof place)) return {-1, -1};
    sendMessage(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(block.at(0)), at);
    block.get(0, &place, sizeof place);
    POINT p{place.x, place.y};
    ClientToScreen(view, &p);
    return p;
  }

  // The commonest colour behind the first four characters from `at`, as
  // the screen shows them.
  std::optional<COLORREF> drawnBehind(const ScreenPicture& shot, LONG at) const {
    const POINT from = onScreen(at), to = onScreen(at + 4);
    if (from.y != to.y || to.x <= from.x) return std::nullopt;
    return readArea(shot, RECT{from.x, from.y + 2, to.x, from.y + 12}).background;
  }

  // Sets the box's text, direction and case, presses Find Next, and waits
  // for the view's selection to change or a box saying nothing was found.
  // Returns the new selection, or nothing (and that box's text in `missed`).
  std::optional<Found> findNext(HWND box, const std::string& needle, bool down, bool matchCase) {
    const CHARRANGE before = selection();
    pressFindNext(box, needle, down, matchCase);
    HWND said = nullptr;
    CHARRANGE now{};
    waitUntil([&] {
      now = selection();
      if (now.cpMin != before.cpMin || now.cpMax != before.cpMax) return true;
      return (said = findBoxOf(pid, box)) != nullptr;
    }, 20s);
    missed.clear();
    if (said != nullptr) {
      missed = closeMessageBox(said);
      return std::nullopt;
    }
    if (now.cpMin == before.cpMin && now.cpMax == before.cpMax) return std::nullopt;
    return Found{textAt(now.cpMin, now.cpMax), textAt(now.cpMin - 6, now.cpMin)};
  }

  std::atomic<bool> done{false}, more{false};
  ScriptServer server{[this](ScriptPeer& peer) {
    peer.send(lines());
    for (int i = 0; i < 3000 && !done && !more; ++i) std::this_thread::sleep_for(20ms);
    if (more) peer.send(moreOutput + "\r\n");
    for (int i = 0; i < 3000 && !done; ++i) std::this_thread::sleep_for(20ms);
  }, 2};
  PaneRig rig;
  DWORD pid = rig.program().pid();
  HWND view = nullptr;
  RemoteBlock block{pid, 4096};
  std::string missed;
};

TEST_F(FindInPane, FindsEitherWayWithAndWithoutCaseSaysWhenNothingIsFoundAndFollowsThePaneAsking) {
  pressCtrlShiftF();
  HWND box = waitForFindBox();
  ASSERT_NE(box, nullptr) << "no Find box";
  EXPECT_EQ(GetDlgItem(box, chx1) == nullptr || !IsWindowVisible(GetDlgItem(box, chx1)), true)
      << "whole word is not offered";
  EXPECT_EQ(sendMessage(GetDlgItem(box, rad1), BM_GETCHECK, 0, 0), BST_CHECKED) << "up, toward older text, first";

  // Nothing selected yet: down from the view's start.
  const Found upper{"Needle", "02500 "}, lower{"needle", "07500 "};
  EXPECT_EQ(findNext(box, "NEEDLE", true, false), upper) << missed;
  // The match shows selected while the box keeps the focus: drawn on
  // another colour than the same place of the line after it (the match's
  // line may be the first in sight).
  {
    const LONG at = selection().cpMin;
    std::this_thread::sleep_for(300ms);  // the paint after the scroll
    const std::string folder = test::makeHostTempDir("find-match");
    const auto shot = ScreenPicture::take(folder + "/shot.ppm");
    test::runHostShell("rm -rf '" + folder + "'");
    ASSERT_TRUE(shot);
    const auto match = drawnBehind(*shot, at), below = drawnBehind(*shot, at + 13);
    ASSERT_TRUE(match && below);
    EXPECT_GT(contrastRatio(*match, *below), 1.5)
        << describeColour(*match) << " behind the match, " << describeColour(*below) << " behind the line after";
  }
  EXPECT_EQ(findNext(box, "NEEDLE", true, false), lower);
  EXPECT_EQ(findNext(box, "needle", false, false), upper);
  EXPECT_EQ(findNext(box, "needle", true, true), lower);
  EXPECT_EQ(findNext(box, "Needle", false, true), upper);
  const Found across{"07499 thread\r07500 ne", "hread\r"};
  EXPECT_EQ(findNext(box, "07499 thread\r07500 ne", true, false), across);

  // Output after the find leaves the match selected.
  more = true;
  ASSERT_TRUE(rig.waitForText(0, moreOutput));
  // Read once the view is drawn again: while output holds its drawing (which
  // may span messages while it catches up) the view's own selection is where
  // the last change left it, and the user's comes back when drawing does.
  waitSteady();
  const CHARRANGE shown = selection();
  EXPECT_EQ((Found{textAt(shown.cpMin, shown.cpMax), textAt(shown.cpMin - 6, shown.cpMin)}), across);

  // Past the last match: the box says so, and the selection stays.
  const CHARRANGE kept = selection();
  EXPECT_EQ(findNext(box, "Needle", true, true), std::nullopt);
  EXPECT_EQ(missed, "Cannot find \"Needle\".");
  EXPECT_EQ(selection().cpMin, kept.cpMin);
  EXPECT_EQ(findNext(box, "no such line", false, false), std::nullopt);
  EXPECT_EQ(missed, "Cannot find \"no such line\".");

  // Closed, then opened again from the pane menu: a new box that finds.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(waitUntil([&] { return findBox() == nullptr; }, 10s));
  paneMenuCommand(rig.program(), PaneCommand::find, 0);
  box = waitForFindBox();
  ASSERT_NE(box, nullptr) << "no Find box from the menu";
  EXPECT_EQ(findNext(box, "02500 N", false, true), (Found{"02500 N", "hread\r"}));

  // Asked from another pane: the same box, brought forward, now searching
  // that pane (nothing selected there: down from its start).
  view = rig.view(1);
  pressCtrlShiftF();
  EXPECT_EQ(findBox(), box);
  EXPECT_EQ(findNext(box, "needle", true, true), lower);
}

}  // namespace
}  // namespace skarvell::gui
