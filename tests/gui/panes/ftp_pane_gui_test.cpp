// An FTP pane in the real program against a real vsftpd: typed command lines,
// their output, and the prompt after each.
#include <gtest/gtest.h>

#include <windows.h>

#include "ftp/support/vsftpd.hpp"
#include "pane_gui_rig.hpp"
#include "support/loopback.hpp"

namespace skarvell::gui {
namespace {

// Text without blanks and line ends: what a pane shows of a line, however
// its rows are wrapped (a row's trailing blank is not shown).
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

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
  // The last line, then the row the cursor is on, its cell a blank of its own.
  const std::string end = "FTP disconnected.\r\n ";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  rig.type(0, "pwd\r");
  EXPECT_TRUE(rig.waitForText(0, "[FTP] Not connected.")) << rig.paneText(0);
}

// An FTP pane has no peer that redraws its screen: its lines must survive
// the pane narrowing as others open beside it, and widening as they close.
TEST(FtpPane, HelpStaysWholeAsPanesOpenAndCloseBesideIt) {
  test::Vsftpd server;
  ASSERT_TRUE(server.ok()) << server.why();
  test::BlackHole others;
  ASSERT_TRUE(others.ready());
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  App& program = rig.program();
  ASSERT_TRUE(program.resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexFtp, "127.0.0.1", std::to_string(server.port())))
      << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "Type help for FTP commands.\r\nftp> ")) << rig.paneText(0);
  rig.type(0, "help\r");
  ASSERT_TRUE(rig.waitForText(0, "download to Downloads.\r\nftp> ")) << rig.paneText(0);
  const std::string help = squeezed(
      "Commands: pwd, ls [path], cd <path>, mkdir <path>, rmdir <path>, delete <file>, "
      "get <remote> [local], put <local> [remote], rename <old> <new>, quit."
      "Files without a specified destination download to Downloads.");
  const std::string before = squeezed(rig.paneText(0));
  ASSERT_NE(before.find(help), std::string::npos) << rig.paneText(0);

  // The pane's text once the view has shown its new size: its rows change
  // as they are laid out at the new width.
  const auto resized = [&](const std::string& was) {
    waitUntil([&] { return rig.paneText(0) != was; }, 3s);
    program.sync();
    return rig.paneText(0);
  };

  // Each pane opened narrows the FTP pane; its text stays whole.
  for (int opened = 1; opened <= 2; ++opened) {
    const std::string was = rig.paneText(0);
    ASSERT_TRUE(rig.connect(protocolIndexFtp, "127.0.0.1", std::to_string(others.port()))) << rig.lastMessage();
    const std::string text = resized(was);
    EXPECT_NE(squeezed(text).find(help), std::string::npos) << opened << " opened\n" << text;
  }
  // And as they close again, until it is alone and as it was.
  for (std::size_t index : {2u, 1u}) {
    const std::string was = rig.paneText(0);
    sendMessage(rig.headers()[index], BM_CLICK, 0, 0);
    program.sync();
    const std::size_t panes = rig.views().size();
    ASSERT_TRUE(program.click(111));
    ASSERT_TRUE(waitUntil([&] { return rig.views().size() == panes - 1; }, 5s));
    const std::string text = resized(was);
    EXPECT_NE(squeezed(text).find(help), std::string::npos) << "pane " << index << " closed\n" << text;
  }
  EXPECT_EQ(squeezed(rig.paneText(0)), before) << rig.paneText(0);
}

}  // namespace
}  // namespace skarvell::gui
