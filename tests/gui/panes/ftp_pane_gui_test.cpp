// An FTP pane in the real program against a real vsftpd: typed command lines,
// their output, and the prompt after each.
#include <gtest/gtest.h>

#include "ftp/support/vsftpd.hpp"
#include "pane_gui_rig.hpp"

namespace skarvell::gui {
namespace {

TEST(FtpPane, TypedCommandsRunWithTheirPrompt) {
  test::Vsftpd server;
  ASSERT_TRUE(server.ok()) << server.why();
  ASSERT_TRUE(test::writeHostFile(server.uploadDir() + "/notes.txt", "hello"));
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.connect(protocolIndexFtp, "127.0.0.1", std::to_string(server.port())))
      << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "[FTP] Connected. Type help for FTP commands.\r\nftp> "))
      << rig.paneText(0);

  rig.type(0, "pwd\r");
  ASSERT_TRUE(rig.waitForText(0, "pwd\r\n257 \"/\"")) << rig.paneText(0);
  ASSERT_TRUE(rig.waitForText(0, "\r\nftp> "));

  rig.type(0, "cd upload\r");
  ASSERT_TRUE(rig.waitForText(0, "cd upload\r\n250 ")) << rig.paneText(0);
  rig.type(0, "ls\r");
  ASSERT_TRUE(rig.waitForText(0, "notes.txt")) << rig.paneText(0);

  // Backspace edits the line before it runs; the view keeps what was typed.
  rig.type(0, "mkdirr\b new\r");
  ASSERT_TRUE(rig.waitForText(0, "257 ")) << rig.paneText(0);
  rig.type(0, "bogus\r");
  ASSERT_TRUE(rig.waitForText(0, "Error: unknown command: bogus (type help)\r\nftp> "))
      << rig.paneText(0);

  rig.type(0, "quit\r");
  ASSERT_TRUE(rig.waitForText(0, "FTP disconnected.\r\n")) << rig.paneText(0);
  const std::string text = rig.paneText(0);
  EXPECT_EQ(text.substr(text.size() - std::string("FTP disconnected.\r\n").size()), "FTP disconnected.\r\n");
  rig.type(0, "pwd\r");
  EXPECT_TRUE(rig.waitForText(0, "[FTP] Not connected.")) << rig.paneText(0);
}

}  // namespace
}  // namespace skarvell::gui
