// Telnet panes in the real program: opened from the form, fed by a real
// busybox telnetd (or a scripted server where the bytes on the wire matter),
// typed into through window messages.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <future>
#include <thread>

#include "pane_gui_steps.hpp"
#include "support/loopback.hpp"
#include "support/script_server.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

TEST(TelnetPane, ShellRoundTripThenDisconnect) {
  test::Telnetd server;
  ASSERT_TRUE(server.ok()) << server.why();
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), telnetConnected));
  const std::string text = rig.paneText(0);
  EXPECT_EQ(text.rfind("Skarvell - Network Terminal\r", 0), 0u) << text;
  EXPECT_NE(text.find("Telnet session \u2192 127.0.0.1:" + std::to_string(server.port())), std::string::npos);
  ASSERT_EQ(rig.headers().size(), 1u);
  EXPECT_EQ(windowText(rig.headers()[0]), "\u25B6 Telnet  127.0.0.1");

  rig.type(0, "echo gui-$((6*7))\r");
  ASSERT_TRUE(rig.waitForText(0, "gui-42")) << rig.paneText(0);

  ASSERT_TRUE(rig.program().click(110));
  ASSERT_TRUE(rig.waitForText(0, "[Disconnect requested]"));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(rig.paneText(0).find("[Telnet] Disconnected."), std::string::npos) << rig.paneText(0);
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

TEST(TelnetPane, KeysArriveAsTheirBytes) {
  std::promise<std::string> plainKeys, ctrlKeys;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("ready\r\n");
    plainKeys.set_value(peer.recvUntil("\r", 20s));
    ctrlKeys.set_value(peer.recvUntil("END", 20s));
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "ready"));
  App& program = rig.program();
  HWND view = rig.view(0);
  program.postKeyDown(view, VK_UP);
  program.postKeyDown(view, VK_END);
  program.postKeyDown(view, VK_PRIOR);
  program.postChar(view, 0x1B);  // Escape, as a terminal's keyboard sends it
  program.postChar(view, 0x0A);  // LF from Ctrl+Enter
  program.postChar(view, L'\t');
  program.postChar(view, 0x08);
  program.postChar(view, 0x0D);
  auto plain = plainKeys.get_future();
  ASSERT_EQ(plain.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(plain.get(), "\x1b[A\x1b[F\x1b[5~\x1b\n\t\b\r");
  withModifiers(program, false, [&] {
    sendMessage(view, WM_KEYDOWN, 'C', 1);
    sendMessage(view, WM_KEYUP, 'C', 0xC0000001);
  });
  withModifiers(program, true, [&] {  // copy only
    sendMessage(view, WM_KEYDOWN, 'C', 1);
    sendMessage(view, WM_KEYUP, 'C', 0xC0000001);
  });
  rig.type(0, "\u00e9END");
  auto got = ctrlKeys.get_future();
  ASSERT_EQ(got.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(got.get(), "\x03\u00e9END");  // Ctrl+C once; Ctrl+Shift+C sends nothing
}

// A peer that leaves an ESC ] sequence open and hangs up: the program's own
// line still shows.
TEST(TelnetPane, DisconnectShowsAfterAnUnterminatedSequence) {
  ScriptServer server([](ScriptPeer& peer) {
    peer.send("before\x1b]0;never ends");
    std::this_thread::sleep_for(300ms);
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), telnetDisconnected, 15s));
  const std::string text = rig.paneText(0);
  EXPECT_NE(text.find("before\r\n[Telnet] Disconnected.\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("never ends"), std::string::npos) << text;
}

TEST(TelnetPane, KeysBeforeTheConnectionExistsAreReported) {
  test::BlackHole hole;
  ASSERT_TRUE(hole.ready());
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(hole.port())));
  rig.type(0, "x");
  EXPECT_TRUE(rig.waitForText(0, "\r\n[Input] not connected\r\n", 10s)) << rig.paneText(0);
}

TEST(TelnetPane, TenPanesTiledAndTheEleventhRefused) {
  ScriptServer server([](ScriptPeer& peer) { peer.waitClosed(60s); }, 10);
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.program().resizeClient(1280, 800));
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << i;
  ASSERT_TRUE(rig.program().click(106));
  auto box = rig.program().waitForMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "Maximum 10 concurrent terminal panes reached. Close a pane first.");
  rig.program().pressOk(*box);
  EXPECT_EQ(rig.views().size(), 10u);
  EXPECT_EQ(sendMessage(rig.program().control(112), TCM_GETITEMCOUNT, 0, 0), 10);

  // Every view takes far more text than a rich edit control's first limit of
  // 32,767 characters (Wine would not cut there, Windows does).
  const auto views = rig.views();
  for (HWND view : views) EXPECT_GE(sendMessage(view, EM_GETLIMITTEXT, 0, 0), 1000000);

  // 3 columns by 4 rows of 335 x 134 cells.
  const auto headers = rig.headers();
  ASSERT_EQ(headers.size(), 10u);
  const int xs[] = {246, 588, 930};
  for (int i = 0; i < 10; ++i) {
    const Rect v = rig.program().childRect(views[static_cast<std::size_t>(i)]);
    const Rect h = rig.program().childRect(headers[static_cast<std::size_t>(i)]);
    EXPECT_EQ(h, (Rect{xs[i % 3], 190 + (i / 3) * 141, 335, 27})) << i << " " << describe(h);
    EXPECT_EQ(v, (Rect{xs[i % 3], 218 + (i / 3) * 141, 335, 106})) << i << " " << describe(v);
  }
  // A resize re-tiles: at 1100 x 600 (the form still in one row) the cells are 275 x 84.
  ASSERT_TRUE(rig.program().resizeClient(1100, 600));
  ASSERT_TRUE(waitUntil([&] { return rig.program().childRect(rig.views()[1]).x == 528; }, 5s))
      << describe(rig.program().childRect(rig.views()[1]));
  EXPECT_EQ(rig.program().childRect(rig.views()[4]), (Rect{528, 309, 275, 56}));
}

TEST(TelnetPane, ClosingAndSelectingPanes) {
  ScriptServer server([](ScriptPeer& peer) { peer.waitClosed(60s); }, 3);
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  EXPECT_EQ(rig.selectedTab(), 2);

  // A click into the first pane's view selects it.
  HWND first = rig.view(0);
  PostMessageW(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(first, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(waitUntil([&] { return rig.selectedTab() == 0; }, 5s));
  EXPECT_EQ(windowText(rig.headers()[0]).rfind("\u25B6 ", 0), 0u);
  EXPECT_EQ(windowText(rig.headers()[2]).rfind("\u25B6 ", 0), std::string::npos);

  // Select the middle pane through its header, then close it: the pane that
  // took its place is selected.
  sendMessage(rig.headers()[1], BM_CLICK, 0, 0);
  rig.program().sync();
  ASSERT_EQ(rig.selectedTab(), 1);
  HWND third = rig.view(2);
  ASSERT_TRUE(rig.program().click(111));
  ASSERT_TRUE(waitUntil([&] { return rig.views().size() == 2; }, 5s));
  EXPECT_EQ(rig.selectedTab(), 1);
  EXPECT_EQ(rig.view(1), third);
  EXPECT_EQ(windowText(rig.headers()[1]).rfind("\u25B6 ", 0), 0u);
  // Closing the last one selects the new last; closing the only one leaves none.
  ASSERT_TRUE(rig.program().click(111));
  ASSERT_TRUE(waitUntil([&] { return rig.views().size() == 1; }, 5s));
  EXPECT_EQ(rig.selectedTab(), 0);
  ASSERT_TRUE(rig.program().click(111));
  ASSERT_TRUE(waitUntil([&] { return rig.views().empty(); }, 5s));
  EXPECT_EQ(sendMessage(rig.program().control(112), TCM_GETITEMCOUNT, 0, 0), 0);
}

TEST(TelnetPane, ClosingTheWindowWithLivePanesEndsPromptly) {
  test::Telnetd server;
  ASSERT_TRUE(server.ok()) << server.why();
  PaneRig rig;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(openTelnetPane(rig, server.port(), telnetConnected)) << i;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.program().close(10s), std::optional<DWORD>(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// A server that stops reading: keys pile up, the next one is refused with a
// notice, and the window keeps answering at once.
TEST(TelnetPane, StalledConnectionKeepsTheWindowResponsive) {
  std::promise<void> release;
  auto released = release.get_future().share();
  ScriptServer server([released](ScriptPeer& peer) {
    peer.send("stall\r\n");
    released.wait_for(60s);
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "stall"));
  App& program = rig.program();
  HWND view = rig.view(0);

  // Fill the connection with pastes of 250000 units until a key is refused.
  setClipboard(std::wstring(300000, L'x'));

  long long worstMs = 0;
  // A paste can be lost to a busy clipboard on a loaded machine, so the bound
  // leaves room well beyond the 512 queued texts and the socket buffers.
  int rounds = 0;
  const auto giveUp = std::chrono::steady_clock::now() + 150s;
  for (; rounds < 3000 && std::chrono::steady_clock::now() < giveUp &&
         rig.paneText(0).find(inputQueueFull) == std::string::npos;
       ++rounds) {
    withModifiers(program, false, [&] {
      PostMessageW(view, WM_KEYDOWN, 'V', 1);
      PostMessageW(view, WM_KEYUP, 'V', 0xC0000001);
    });
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.sync());
    worstMs = std::max<long long>(worstMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - t0).count());
  }
  EXPECT_TRUE(rig.waitForText(0, "\r\n" + inputQueueFull + "\r\n", 5s)) << "after " << rounds << " pastes";
  std::printf("longest message round trip while stalled: %lld ms\n", worstMs);
  EXPECT_LT(worstMs, 2000);
  release.set_value();
}

}  // namespace
}  // namespace skarvell::gui
