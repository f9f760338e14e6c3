// A peer's window titles and bells in the real program: shown in the pane's
// header and tab, the bell's mark until the pane is selected, and floods of
// either (a megabyte title, an OSC that never ends, ten thousand bells a
// second) costing the window next to nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "pane_gui_steps.hpp"
#include "screen_pixels.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

const std::string pane = "Telnet  127.0.0.1";
const std::string selected = "\u25B6 ";
const std::string bell = "\u25CF ";
const std::string dash = " \u2014 ";

std::string tabText(PaneRig& rig, int index) { return tabItemText(rig.program().control(112), index); }

TEST(TitlesAndBells, TheDeviceTitleShowsInHeaderAndTabWhateverItsSize) {
  ScriptServer server([](ScriptPeer& peer) {
    peer.send("\x1b]2;user@host: ~\x07ready\r\n");
    peer.recvUntil("1", 20s);
    peer.send("\x1b]0;" + std::string(1 << 20, 'x') + "\x07" + "big\r\n");
    peer.recvUntil("2", 20s);
    peer.send("\x1b]2;\x01\x02\x1b\x1b]0;\x03\x7f\x07" "controls\r\n");
    peer.recvUntil("3", 20s);
    peer.send("\x1b]2;first\x07\x1b]2;never ends");
    for (int i = 0; i < 64; ++i) peer.send(std::string(16384, 'y'));  // a megabyte, no end
    peer.waitClosed(60s);
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "ready"));
  HWND header = rig.headers().at(0);
  EXPECT_TRUE(waitUntil([&] { return windowText(header) == selected + pane + dash + "user@host: ~"; }, 5s))
      << windowText(header);
  EXPECT_EQ(tabText(rig, 0), pane + dash + "user@host: ~");
  EXPECT_EQ(windowText(rig.program().mainWindow()), "Skarvell - Network Terminal");

  rig.type(0, "1");
  ASSERT_TRUE(rig.waitForText(0, "big"));
  EXPECT_TRUE(waitUntil([&] { return windowText(header) == selected + pane + dash + std::string(80, 'x'); }, 5s))
      << windowText(header).size();
  EXPECT_EQ(tabText(rig, 0), pane + dash + std::string(80, 'x'));

  rig.type(0, "2");  // control characters alone clear it
  ASSERT_TRUE(rig.waitForText(0, "controls"));
  EXPECT_TRUE(waitUntil([&] { return windowText(header) == selected + pane; }, 5s)) << windowText(header);
  EXPECT_EQ(tabText(rig, 0), pane);

  rig.type(0, "3");  // an OSC that never ends: what it took shows nowhere
  EXPECT_TRUE(waitUntil([&] { return windowText(header) == selected + pane + dash + "first"; }, 5s))
      << windowText(header);
  std::this_thread::sleep_for(1s);
  bool answered = false;
  sendMessage(rig.view(0), WM_NULL, 0, 0, &answered);
  EXPECT_TRUE(answered);
  EXPECT_EQ(windowText(header), selected + pane + dash + "first");
  EXPECT_EQ(rig.paneText(0).find("yyyy"), std::string::npos);
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

TEST(TitlesAndBells, AReconnectedSessionStartsWithoutTheOldTitle) {
  std::atomic<int> sessions{0};
  ScriptServer server(
      [&](ScriptPeer& peer) {
        if (sessions++ == 0) {
          peer.send("\x1b]2;old session\x07" "bye\r\n");
          std::this_thread::sleep_for(300ms);
          return;  // hangs up
        }
        peer.send("second\r\n");
        peer.waitClosed(60s);
      },
      2);
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), telnetDisconnected, 15s));
  HWND header = rig.headers().at(0);
  EXPECT_EQ(windowText(header), selected + pane + dash + "old session");
  paneMenuCommand(rig.program(), PaneCommand::reconnect, 0);
  ASSERT_TRUE(rig.waitForText(0, "second"));
  EXPECT_TRUE(waitUntil([&] { return windowText(header) == selected + pane; }, 5s)) << windowText(header);
  EXPECT_EQ(tabText(rig, 0), pane);
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

// Two panes of one peer; the first rings on "b" once and floods on "f".
TEST(TitlesAndBells, ABellMarksAnUnselectedPaneUntilItIsSelectedAFloodAtMostOnceASecond) {
  std::atomic<bool> flooding{false};
  ScriptServer server(
      [&](ScriptPeer& peer) {
        peer.send("ready\r\n");
        peer.recvUntil("b", 20s);
        peer.send("\x07" "rang\r\n");
        peer.recvUntil("f", 20s);
        flooding = true;
        const auto end = std::chrono::steady_clock::now() + 4s;
        while (std::chrono::steady_clock::now() < end) {  // ten thousand a second
          peer.send(std::string(100, '\x07'));
          std::this_thread::sleep_for(10ms);
        }
        flooding = false;
        peer.send("flood over\r\n");
        peer.waitClosed(60s);
      },
      2);
  PaneRig rig;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(openTelnetPane(rig, server.port(), "ready")) << i;
  ASSERT_EQ(rig.selectedTab(), 1);
  const auto headers = rig.headers();
  rig.type(0, "b");
  rig.type(1, "b");  // the selected pane rings too: no mark for it
  ASSERT_TRUE(rig.waitForText(0, "rang"));
  ASSERT_TRUE(rig.waitForText(1, "rang"));
  EXPECT_TRUE(waitUntil([&] { return windowText(headers[0]) == bell + pane; }, 5s)) << windowText(headers[0]);
  EXPECT_EQ(tabText(rig, 0), bell + pane);
  EXPECT_EQ(windowText(headers[1]), selected + pane);
  EXPECT_EQ(tabText(rig, 1), pane);

  sendMessage(headers[0], BM_CLICK, 0, 0);  // selecting it clears the mark
  rig.program().sync();
  ASSERT_EQ(rig.selectedTab(), 0);
  EXPECT_EQ(windowText(headers[0]), selected + pane);
  EXPECT_EQ(tabText(rig, 0), pane);

  // A flood into the first pane while it is selected and left, again and
  // again: the mark comes back at most once a second.
  sendMessage(headers[1], BM_CLICK, 0, 0);
  rig.type(0, "f");
  ASSERT_TRUE(waitUntil([&] { return flooding.load(); }, 10s));
  int marked = 0;
  const auto end = std::chrono::steady_clock::now() + 3s;
  for (auto next = std::chrono::steady_clock::now(); next < end && flooding; next += 100ms) {
    std::this_thread::sleep_until(next);
    if (windowText(headers[0]).rfind(bell, 0) != 0) continue;
    // Marked: select it and leave it again, which takes the mark away.
    ++marked;
    bool answered = false;
    sendMessage(headers[0], BM_CLICK, 0, 0, &answered);
    ASSERT_TRUE(answered);
    sendMessage(headers[1], BM_CLICK, 0, 0, &answered);
    ASSERT_TRUE(answered);
  }
  std::printf("bell flood: the mark came back %d times in 3 s\n", marked);
  EXPECT_GE(marked, 2);
  EXPECT_LE(marked, 4);  // three seconds
  ASSERT_TRUE(rig.waitForText(0, "flood over", 20s));
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
