// Send Break in the real program: Ctrl+Break and the pane header menu's
// item, against a scripted Telnet peer on loopback (which must get IAC BRK)
// and a serial line (socat pseudo terminals mapped to a COM port).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "pane_gui_steps.hpp"
#include "screen_pixels.hpp"
#include "serial_pane_rig.hpp"
#include "support/host_process.hpp"
#include "support/loopback.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

const std::string iacBrk = "\xff\xf3";

// Ctrl+Break as the view gets it: VK_CANCEL going down with Ctrl, the
// character 3 that the message loop makes of it, and its release.
void ctrlBreak(App& program, HWND view) {
  withModifiers(program, false, [&] {
    sendMessage(view, WM_KEYDOWN, VK_CANCEL, 1);
    sendMessage(view, WM_CHAR, 0x03, 1);
    sendMessage(view, WM_KEYUP, VK_CANCEL, 0xC0000001);
  });
}

// The rows of an open menu's picture that hold its items' text, top down:
// runs of lines with a pixel off the menu's background colour.
std::vector<RECT> textBands(const ScreenPicture& shot, const RECT& area) {
  const COLORREF background = readArea(shot, area).background;
  std::vector<RECT> bands;
  bool inBand = false;
  for (int y = area.top; y < area.bottom; ++y) {
    bool ink = false;
    for (int x = area.left; x < area.right && !ink; ++x) ink = shot.at(x, y) != background;
    if (ink && !inBand) bands.push_back({area.left, y, area.right, y + 1});
    if (ink) bands.back().bottom = y + 1;
    inBand = ink;
  }
  return bands;
}

// Whether the pane header menu, opened for the pane, draws the item greyed:
// its text stands off the menu far less than the text of "Start log", which
// is never greyed. Nothing when the menu could not be read. (Under Wine the
// menu's items cannot be asked from another process.)
std::optional<bool> itemGreyed(PaneRig& rig, std::size_t pane, PaneCommand command) {
  App& program = rig.program();
  HWND menu = openContextMenu(program, program.mainWindow(), rig.headers().at(pane));
  if (menu == nullptr) return std::nullopt;
  // Its first paint may come late while the panes repaint.
  std::optional<ScreenPicture> shot;
  std::vector<RECT> bands;
  const RECT area = clientOnScreen(menu, 4);
  for (int tries = 0; tries < 10 && bands.size() != static_cast<std::size_t>(paneCommandCount); ++tries) {
    Sleep(300);
    const std::string folder = test::makeHostTempDir("send-break-menu");
    shot = ScreenPicture::take(folder + "/menu.ppm");
    test::runHostShell("rm -rf '" + folder + "'");
    bands = shot ? textBands(*shot, area) : std::vector<RECT>{};
  }
  closePopupMenu(program, menu);
  EXPECT_EQ(bands.size(), static_cast<std::size_t>(paneCommandCount)) << "one line of text per item";
  if (bands.size() != static_cast<std::size_t>(paneCommandCount)) return std::nullopt;
  const Legibility item = readArea(*shot, bands[static_cast<std::size_t>(command)]);
  const Legibility enabled = readArea(*shot, bands[static_cast<std::size_t>(PaneCommand::log)]);
  return item.contrast < 0.6 * enabled.contrast;
}

// Ctrl+Break and the menu item each put IAC BRK on the wire in its place
// among the keys; once the session is over the item is greyed and neither
// does anything.
TEST(SendBreak, TelnetPeerGetsIacBrkThenTheEndedSessionGetsNone) {
  std::promise<std::string> received;
  ScriptServer server([&](ScriptPeer& peer) {
    peer.send("ready\r\n");
    received.set_value(peer.recvUntil("two", 20s));
  });
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), "ready"));
  App& program = rig.program();
  EXPECT_EQ(itemGreyed(rig, 0, PaneCommand::sendBreak), std::optional<bool>(false));

  rig.type(0, "a");
  ctrlBreak(program, rig.view(0));
  rig.type(0, "one");
  paneMenuCommand(program, PaneCommand::sendBreak, 0);
  rig.type(0, "two");
  auto got = received.get_future();
  ASSERT_EQ(got.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(got.get(), "a" + iacBrk + "one" + iacBrk + "two");

  ASSERT_TRUE(rig.waitForText(0, telnetDisconnected)) << rig.paneText(0);
  EXPECT_EQ(itemGreyed(rig, 0, PaneCommand::sendBreak), std::optional<bool>(true));
  const std::string ended = rig.paneText(0);
  ctrlBreak(program, rig.view(0));
  paneMenuCommand(program, PaneCommand::sendBreak, 0);
  std::this_thread::sleep_for(300ms);  // a queued break would be reported by now
  program.sync();
  EXPECT_EQ(rig.paneText(0), ended);
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

// Typing to all: Ctrl+Break in one pane reaches both live Telnet peers; the
// ended Telnet pane that takes part is passed over without a word, and an
// FTP pane offers no break at all (greyed; Ctrl+Break there does nothing).
TEST(SendBreak, TypingToAllSendsItToEveryLiveTelnetPane) {
  std::promise<std::string> first, second;
  ScriptServer one([&](ScriptPeer& peer) {
    peer.send("one\r\n");
    first.set_value(peer.recvExactly(2, 20s));
    peer.recvFor(500ms);
  });
  ScriptServer two([&](ScriptPeer& peer) {
    peer.send("two\r\n");
    second.set_value(peer.recvExactly(2, 20s));
    peer.recvFor(500ms);
  });
  ScriptServer gone([](ScriptPeer& peer) { peer.send("bye\r\n"); });
  test::BlackHole ftp;
  ASSERT_TRUE(ftp.ready());
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, one.port(), "one"));
  ASSERT_TRUE(openTelnetPane(rig, two.port(), "two"));
  ASSERT_TRUE(openTelnetPane(rig, gone.port(), telnetDisconnected));
  ASSERT_TRUE(rig.connect(protocolIndexFtp, "127.0.0.1", std::to_string(ftp.port()))) << rig.lastMessage();
  App& program = rig.program();
  EXPECT_EQ(itemGreyed(rig, 3, PaneCommand::sendBreak), std::optional<bool>(true));

  paneMenuCommand(program, PaneCommand::typeToAll, 0);
  const std::string endedText = rig.paneText(2);
  ctrlBreak(program, rig.view(1));
  auto a = first.get_future(), b = second.get_future();
  ASSERT_EQ(a.wait_for(20s), std::future_status::ready);
  ASSERT_EQ(b.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(a.get(), iacBrk);
  EXPECT_EQ(b.get(), iacBrk);
  ctrlBreak(program, rig.view(3));  // an FTP pane's: nothing
  program.sync();
  EXPECT_EQ(rig.paneText(2), endedText);
  EXPECT_EQ(rig.paneText(3).find("[Input]"), std::string::npos) << rig.paneText(3);
}

// A serial pane's break holds the line for 300 ms in the pane's input
// worker: the key typed after it reaches the line that much later. (The
// break itself never shows on the far end of a pseudo terminal;
// serial_break_test watches the system calls.)
TEST(SendBreak, SerialLineIsHeldInBreakBetweenTheKeys) {
  SerialPaneRig serial;
  ASSERT_TRUE(serial.ready());
  auto& [line, mode, rig] = serial;
  App& program = rig.program();
  ASSERT_TRUE(rig.connect(protocolIndexSerial, line.port(), "9600")) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "[Console] Connected to ")) << rig.paneText(0);
  EXPECT_EQ(itemGreyed(rig, 0, PaneCommand::sendBreak), std::optional<bool>(false));

  rig.type(0, "a");
  ASSERT_TRUE(line.waitFarReceived("a")) << line.farReceived();
  const auto start = std::chrono::steady_clock::now();
  ctrlBreak(program, rig.view(0));
  rig.type(0, "b");
  ASSERT_TRUE(line.waitFarReceived("ab")) << line.farReceived();
  const auto arrived = std::chrono::steady_clock::now();
  EXPECT_GE(arrived - start, 295ms);
  EXPECT_EQ(line.farReceived(), "ab");
  program.sync();
  EXPECT_EQ(rig.paneText(0).find("[Input]"), std::string::npos) << rig.paneText(0);
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
