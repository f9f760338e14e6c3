// Typing to all panes in the real program: three shells of a real busybox
// telnetd and a peer that never reads, switched on and off through the key
// and the header menu, as the user does it.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>
#include <vector>

#include "desktop/pane_menu_win.hpp"
#include "pane_gui_steps.hpp"
#include "support/loopback.hpp"
#include "support/script_server.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

constexpr int typingStatusId = 115;

std::vector<std::string> headerTexts(const PaneRig& rig) {
  std::vector<std::string> texts;
  for (HWND header : rig.headers()) texts.push_back(windowText(header));
  return texts;
}

// A header text as it reads while its pane takes part.
std::string marked(const std::string& plain) {
  const std::string selected = "\u25B6 ";
  if (plain.rfind(selected, 0) == 0) return selected + "[ALL] " + plain.substr(selected.size());
  return "[ALL] " + plain;
}

// The status line's text, or "(hidden)" / "(none)".
std::string statusLine(App& program) {
  HWND status = program.control(typingStatusId);
  if (status == nullptr) return "(none)";
  if (!IsWindowVisible(status)) return "(hidden)";
  return windowText(status);
}

TEST(TypeToAllPanes, ThreeShellsAndAStalledPeer) {
  test::Telnetd shells;
  ASSERT_TRUE(shells.ok()) << shells.why();
  std::promise<void> release;
  auto released = release.get_future().share();
  ScriptServer stalled([released](ScriptPeer& peer) {
    peer.send("stall\r\n");
    released.wait_for(240s);
  });
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  App& program = rig.program();
  ASSERT_TRUE(program.resizeClient(1280, 800));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(openTelnetPane(rig, shells.port(), telnetConnected)) << i;
  ASSERT_TRUE(openTelnetPane(rig, stalled.port(), "stall"));
  const std::vector<std::string> plain = headerTexts(rig);
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(statusLine(program), "(none)");  // nothing new in a window that never typed to all

  // The peer that never reads: pastes into its pane alone until its input
  // queue is full and refuses. A paste can be lost to a busy clipboard on a
  // loaded machine, so the bound leaves room beyond the 512 queued texts and
  // the socket buffers.
  setClipboard(std::wstring(65536, L'x'));
  HWND stalledView = rig.view(3);
  const auto giveUp = std::chrono::steady_clock::now() + 150s;
  for (int round = 0; round < 4000 && std::chrono::steady_clock::now() < giveUp &&
                      rig.paneText(3).find(inputQueueFull) == std::string::npos;
       ++round)
    withModifiers(program, false, [&] {
      PostMessageW(stalledView, WM_KEYDOWN, 'V', 1);
      PostMessageW(stalledView, WM_KEYUP, 'V', 0xC0000001);
    });
  ASSERT_TRUE(rig.waitForText(3, inputQueueFull, 5s));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rig.paneText(i).find("xxxx"), std::string::npos) << i;

  // On with Ctrl+Shift+B in the first pane: all four take part.
  withModifiers(program, true, [&] {
    sendMessage(rig.view(0), WM_KEYDOWN, 'B', 1);
    sendMessage(rig.view(0), WM_KEYUP, 'B', 0xC0000001);
  });
  EXPECT_EQ(headerTexts(rig), (std::vector<std::string>{marked(plain[0]), marked(plain[1]), marked(plain[2]),
                                                        marked(plain[3])}));
  EXPECT_EQ(statusLine(program), "Typing to 4 panes (Ctrl+Shift+B stops)");

  const std::size_t refusedBefore = occurrences(rig.paneText(3), inputQueueFull);
  rig.type(0, "echo all-$((6*7))\r");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(rig.waitForText(i, "all-42")) << i << rig.paneText(i);
  EXPECT_TRUE(waitUntil([&] { return occurrences(rig.paneText(3), inputQueueFull) > refusedBefore; }, 10s));

  // The third pane taken out: it gets nothing from the first, and what is
  // typed in it stays its own. Each shell answers in order, so a line seen
  // proves nothing earlier is still coming.
  paneMenuCommand(program, PaneCommand::takesPart, 2);
  EXPECT_EQ(headerTexts(rig), (std::vector<std::string>{marked(plain[0]), marked(plain[1]), plain[2],
                                                        marked(plain[3])}));
  EXPECT_EQ(statusLine(program), "Typing to 3 panes (Ctrl+Shift+B stops)");
  rig.type(0, "echo out-$((6*7))\r");
  EXPECT_TRUE(rig.waitForText(0, "out-42"));
  EXPECT_TRUE(rig.waitForText(1, "out-42"));
  rig.type(2, "echo own-$((6*7))\r");
  ASSERT_TRUE(rig.waitForText(2, "own-42"));
  EXPECT_EQ(rig.paneText(2).find("out-42"), std::string::npos);
  rig.type(1, "echo end-$((6*7))\r");
  ASSERT_TRUE(rig.waitForText(0, "end-42"));
  ASSERT_TRUE(rig.waitForText(1, "end-42"));
  EXPECT_EQ(rig.paneText(0).find("own-42"), std::string::npos);
  EXPECT_EQ(rig.paneText(1).find("own-42"), std::string::npos);

  // Off through the menu of another pane: everything as before.
  paneMenuCommand(program, PaneCommand::typeToAll, 1);
  EXPECT_EQ(headerTexts(rig), plain);
  EXPECT_EQ(statusLine(program), "(hidden)");
  rig.type(0, "echo solo-$((6*7))\r");
  rig.type(1, "echo two-$((6*7))\r");
  ASSERT_TRUE(rig.waitForText(0, "solo-42"));
  ASSERT_TRUE(rig.waitForText(1, "two-42"));
  EXPECT_EQ(rig.paneText(1).find("solo-42"), std::string::npos);
  release.set_value();
}

// Who receives as panes come and go: FTP never, a pane opened while on only
// once added, and closing the last receiving pane ends typing to all.
TEST(TypeToAllPanes, PanesOpenedAndClosedWhileOn) {
  ScriptServer peers([](ScriptPeer& peer) { peer.waitClosed(120s); }, 3);
  test::BlackHole ftpPeer;
  ASSERT_TRUE(ftpPeer.ready());
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  App& program = rig.program();
  ASSERT_TRUE(program.resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(peers.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.connect(protocolIndexFtp, "127.0.0.1", std::to_string(ftpPeer.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(peers.port()))) << rig.lastMessage();
  const std::vector<std::string> plain = headerTexts(rig);

  // Switched on from the FTP pane's menu: the two Telnet panes receive.
  paneMenuCommand(program, PaneCommand::typeToAll, 1);
  EXPECT_EQ(headerTexts(rig), (std::vector<std::string>{marked(plain[0]), plain[1], marked(plain[2])}));
  EXPECT_EQ(statusLine(program), "Typing to 2 panes (Ctrl+Shift+B stops)");
  paneMenuCommand(program, PaneCommand::takesPart, 1);  // FTP never takes part
  EXPECT_EQ(statusLine(program), "Typing to 2 panes (Ctrl+Shift+B stops)");

  // A pane opened now does not receive until added.
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(peers.port()))) << rig.lastMessage();
  ASSERT_EQ(rig.headers().size(), 4u);
  EXPECT_EQ(windowText(rig.headers()[3]), "\u25B6 Telnet  127.0.0.1");
  EXPECT_EQ(statusLine(program), "Typing to 2 panes (Ctrl+Shift+B stops)");
  paneMenuCommand(program, PaneCommand::takesPart, 3);
  EXPECT_EQ(windowText(rig.headers()[3]), "\u25B6 [ALL] Telnet  127.0.0.1");
  EXPECT_EQ(statusLine(program), "Typing to 3 panes (Ctrl+Shift+B stops)");

  // Closing receiving panes counts down; the last one to go ends it.
  const auto closePane = [&](std::size_t index) {
    sendMessage(rig.headers()[index], BM_CLICK, 0, 0);
    program.sync();
    const std::size_t before = rig.views().size();
    ASSERT_TRUE(program.click(111));
    ASSERT_TRUE(waitUntil([&] { return rig.views().size() == before - 1; }, 5s));
    program.sync();  // the view goes before the close has finished
  };
  closePane(3);
  EXPECT_EQ(statusLine(program), "Typing to 2 panes (Ctrl+Shift+B stops)");
  closePane(2);
  EXPECT_EQ(statusLine(program), "Typing to 1 pane (Ctrl+Shift+B stops)");
  closePane(0);
  EXPECT_EQ(statusLine(program), "(hidden)");
  EXPECT_EQ(headerTexts(rig), std::vector<std::string>{"\u25B6 FTP  127.0.0.1"});
}

}  // namespace
}  // namespace skarvell::gui
