// Reconnect in place in the real program: a pane whose session has ended
// connects again with the same settings, its new text below the old; a live
// session is never cut by Ctrl+Shift+R or the menu item.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "ftp/support/fake_ftp.hpp"
#include "pane_gui_steps.hpp"
#include "support/host_process.hpp"
#include "support/script_server.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

const std::string reconnecting = "\r\n[Reconnecting]\r\n";

// Ctrl+Shift+R in the pane's view.
void pressCtrlShiftR(App& program, HWND view) {
  withModifiers(program, true, [&] {
    sendMessage(view, WM_KEYDOWN, 'R', 1);
    sendMessage(view, WM_KEYUP, 'R', 0xC0000001);
  });
}

// The first session's peer says one line and hangs up; the second's says
// another, then answers one typed line and stays until the program goes.
TEST(Reconnect, AfterThePeerClosedByKeysThenLiveSessionIsLeftAlone) {
  std::atomic<int> sessions{0};
  std::promise<std::string> typed;
  ScriptServer server(
      [&](ScriptPeer& peer) {
        if (++sessions == 1) {
          peer.send("first-session\r\n");
          std::this_thread::sleep_for(200ms);
          return;
        }
        peer.send("second-session\r\n");
        const std::string line = peer.recvUntil("\r", 60s);
        typed.set_value(line);
        peer.send("peer-got-" + line + "\n");
        peer.waitClosed(60s);
      },
      2);
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, server.port(), telnetDisconnected));

  pressCtrlShiftR(rig.program(), rig.view(0));
  ASSERT_TRUE(rig.waitForText(0, "second-session")) << rig.paneText(0);
  const std::string text = rig.paneText(0);
  const std::size_t first = text.find("first-session");
  const std::size_t ended = text.find(telnetDisconnected);
  const std::size_t again = text.find(reconnecting);
  const std::size_t connectedAgain = text.find(telnetConnected, again);
  const std::size_t second = text.find("second-session");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_LT(first, ended) << text;
  EXPECT_LT(ended, again) << text;
  EXPECT_NE(connectedAgain, std::string::npos) << text;
  EXPECT_LT(connectedAgain, second) << text;
  EXPECT_EQ(occurrences(text, telnetConnected), 2u) << text;
  EXPECT_EQ(server.accepted(), 2);

  // Live now: neither the keys nor the menu's command start anything.
  pressCtrlShiftR(rig.program(), rig.view(0));
  paneMenuCommand(rig.program(), PaneCommand::reconnect, 0);
  rig.program().sync();
  rig.type(0, "still-here\r");
  auto got = typed.get_future();
  ASSERT_EQ(got.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(got.get(), "still-here\r");
  ASSERT_TRUE(rig.waitForText(0, "peer-got-still-here")) << rig.paneText(0);
  const std::string after = rig.paneText(0);
  EXPECT_EQ(occurrences(after, reconnecting), 1u) << after;
  EXPECT_EQ(occurrences(after, telnetDisconnected), 1u) << after;
  EXPECT_EQ(server.accepted(), 2);
  EXPECT_NE(after.find("\r\n[Reconnect] Still connected; Disconnect first.\r\n"), std::string::npos)
      << after;
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

// Disconnect, then the menu's Reconnect, against a real telnetd: a new shell
// in the same pane, the old text kept above it.
TEST(Reconnect, AfterDisconnectByTheMenuToARealShell) {
  test::Telnetd telnetd;
  ASSERT_TRUE(telnetd.ok()) << telnetd.why();
  PaneRig rig;
  ASSERT_TRUE(openTelnetPane(rig, telnetd.port(), telnetConnected));
  rig.type(0, "echo before-$((6*7))\r");
  ASSERT_TRUE(rig.waitForText(0, "before-42")) << rig.paneText(0);

  ASSERT_TRUE(rig.program().click(110));  // Disconnect
  ASSERT_TRUE(rig.waitForText(0, "[Disconnect requested]"));
  // Disconnect runs in a task of its own: the item stays refused until it has.
  ASSERT_TRUE(waitUntil(
      [&] {
        paneMenuCommand(rig.program(), PaneCommand::reconnect, 0);
        return rig.paneText(0).find(reconnecting) != std::string::npos;
      },
      10s));
  ASSERT_TRUE(waitUntil([&] { return occurrences(rig.paneText(0), telnetConnected) == 2; }, 20s))
      << rig.paneText(0);
  rig.type(0, "echo after-$((6*8))\r");
  ASSERT_TRUE(rig.waitForText(0, "after-48")) << rig.paneText(0);
  const std::string text = rig.paneText(0);
  EXPECT_LT(text.find("before-42"), text.find(reconnecting)) << text;
  EXPECT_LT(text.find(reconnecting), text.find("after-48")) << text;
  EXPECT_EQ(occurrences(text, reconnecting), 1u) << text;
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

// Every file under `folder` (a host path) that contains `needle`.
std::vector<std::string> filesContaining(const std::string& folder, const std::string& needle) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(test::localPath(folder), ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (content.find(needle) != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

// An FTP pane reconnects with the password typed in the form, which the
// program keeps in memory only: no file in its data folder holds it.
TEST(Reconnect, FtpAfterQuitLogsInAgainWithThePasswordKeptInMemoryOnly) {
  const std::string password = "s3cret-Pw-7781";
  std::atomic<int> sessions{0};
  std::promise<std::string> secondPass;
  ScriptServer server(
      [&](ScriptPeer& peer) {
        const int n = ++sessions;
        test::FtpScript ftp(peer);
        ftp.say("220 ready");
        ftp.next();  // USER
        ftp.say("331 password please");
        const std::string pass = ftp.next();
        ftp.say("230 in");
        ftp.next();  // TYPE I
        ftp.say("200 binary");
        if (n == 2) secondPass.set_value(pass);
        peer.waitClosed(60s);
      },
      2);
  LaunchOptions options = isolatedProgram();
  const std::string home = test::makeHostTempDir("reconnect-ftp-appdata");
  for (auto& [name, value] : options.set)
    if (name == L"APPDATA") value = widenText(test::localPath(home));
  PaneRig rig(options);
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.connect(protocolIndexFtp, "127.0.0.1", std::to_string(server.port()), "admin",
                          password))
      << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "ftp> ")) << rig.paneText(0);
  rig.type(0, "quit\r");
  ASSERT_TRUE(rig.waitForText(0, "FTP disconnected.\r\n")) << rig.paneText(0);

  pressCtrlShiftR(rig.program(), rig.view(0));
  auto pass = secondPass.get_future();
  ASSERT_EQ(pass.wait_for(20s), std::future_status::ready) << rig.paneText(0);
  EXPECT_EQ(pass.get(), "PASS " + password);
  ASSERT_TRUE(waitUntil(
      [&] { return occurrences(rig.paneText(0), "[FTP] Connected. Type help for FTP commands.") == 2; },
      20s))
      << rig.paneText(0);
  const std::string text = rig.paneText(0);
  EXPECT_LT(text.find("FTP disconnected."), text.find(reconnecting)) << text;
  // Saving the host as the form still shows it writes the data folder: the
  // user name reaches the file, the password does not.
  ASSERT_TRUE(rig.program().click(107));  // Save Host
  EXPECT_TRUE(waitUntil([&] { return !filesContaining(home, "admin").empty(); }, 10s));
  EXPECT_FALSE(rig.program().messageBoxOpen());
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
  EXPECT_EQ(filesContaining(home, password), std::vector<std::string>{});
}

}  // namespace
}  // namespace skarvell::gui
