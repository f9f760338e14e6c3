// An SSH pane in the real program, with the OpenSSH client's stand-in in the
// place of the system's client: the login happens in the pane.
#include <gtest/gtest.h>

#include "pane_gui_rig.hpp"
#include "connectors/ssh/standin_client.hpp"
#include "panes/pane_grid.hpp"

namespace skarvell::gui {
namespace {

TEST(SshPane, LoginInThePaneAndDisconnectEndsTheClient) {
  // The program takes the client from the system's Windows folder; under Wine
  // that folder belongs to the test prefix and the stand-in takes its place.
  if (!test::underWine()) GTEST_SKIP() << "would replace a real OpenSSH client";
  test::startWineDesktop();
  test::SystemClientStandin client(test::systemClientPath());
  ASSERT_TRUE(client.ok());
  PaneRig rig(isolatedProgram());
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.program().resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexSsh, "10.1.2.3", "2222", "admin")) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "\r\n[SSH] Secure session opening (interactive login in this pane).\r\n"))
      << rig.paneText(0);
  ASSERT_TRUE(rig.waitForText(0, "password:")) << "pane text: " << rig.paneText(0);
  std::string text = rig.paneText(0);
  // The client's arguments, one by one as it received them.
  EXPECT_NE(text.find("ARGC=9"), std::string::npos) << text;
  EXPECT_NE(text.find("ARG1[-tt]"), std::string::npos) << text;
  EXPECT_NE(text.find("ARG7[2222]"), std::string::npos) << text;
  EXPECT_NE(text.find("ARG8[admin@10.1.2.3]"), std::string::npos) << text;
  // One pane in a 1280 x 800 client area: the grid's pixels counted in the
  // cell that the view's font really takes.
  const ViewCell cell = measuredViewCell(rig.view(0));
  const CellSize want = paneCharacters(1, 1280, 800, {96, cell.width, cell.height});
  const ToldSize told = toldSize(text);
  // The columns within 4 %: the program shares out a run of every printable
  // character, this test measures lines of the pane's text (the same for a
  // monospaced font; Wine puts a proportional one in Consolas's place).
  EXPECT_NEAR(told.columns, want.cols, want.cols / 25 + 1) << text;
  EXPECT_LE(told.columns * cell.width, 1280 - 261 - 18) << text;
  EXPECT_EQ(told.rows, want.rows) << text;
  const unsigned long pid = test::numberAfter(text, "PID");
  ASSERT_NE(pid, 0u);

  rig.type(0, "opensesame\r");
  ASSERT_TRUE(rig.waitForText(0, "PASSWORD-OK")) << rig.paneText(0);
  EXPECT_EQ(rig.paneText(0).find("opensesame"), std::string::npos) << "the password was echoed";
  rig.type(0, "hello\r");
  ASSERT_TRUE(rig.waitForText(0, "ECHO[hello]")) << rig.paneText(0);

  ASSERT_TRUE(rig.program().click(110));
  ASSERT_TRUE(rig.waitForText(0, "[Disconnect requested]"));
  EXPECT_TRUE(test::processEnded(pid, 10s)) << "the client still runs after Disconnect";
  EXPECT_EQ(rig.paneText(0).find("[SSH] Session ended."), std::string::npos);
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

// Reconnect after Disconnect starts a new client in the pane's present size,
// not in the size the pane had when it first connected.
TEST(SshPane, ReconnectStartsTheClientInThePanesPresentSize) {
  if (!test::underWine()) GTEST_SKIP() << "would replace a real OpenSSH client";
  test::startWineDesktop();
  test::SystemClientStandin client(test::systemClientPath());
  ASSERT_TRUE(client.ok());
  PaneRig rig(isolatedProgram());
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.program().resizeClient(1280, 800));
  ASSERT_TRUE(rig.connect(protocolIndexSsh, "10.1.2.3", "2222", "admin")) << rig.lastMessage();
  const ToldSize first = rig.waitForToldSize(0);
  ASSERT_GT(first.columns, 0) << rig.paneText(0);
  const ViewCell cell = measuredViewCell(rig.view(0));
  ASSERT_TRUE(rig.program().resizeClient(1000, 700));
  const CellSize now = paneCharacters(1, 1000, 700, {96, cell.width, cell.height});
  ASSERT_NE(now.rows, first.rows);

  ASSERT_TRUE(rig.program().click(110));
  ASSERT_TRUE(rig.waitForText(0, "[Disconnect requested]"));
  // The header menu's "Reconnect" for pane 0; refused until the Disconnect task has run.
  ASSERT_TRUE(waitUntil(
      [&] {
        paneMenuCommand(rig.program(), PaneCommand::reconnect, 0);
        return rig.paneText(0).find("[Reconnecting]") != std::string::npos;
      },
      10s));
  // The new pseudo console clears the screen as it starts, and the pane with
  // it, as on the first connect: only the new client's lines are left.
  ASSERT_TRUE(waitUntil([&] { return toldSize(rig.paneText(0)).rows == now.rows; }, 20s)) << rig.paneText(0);
  EXPECT_NEAR(toldSize(rig.paneText(0)).columns, now.cols, now.cols / 25 + 1) << rig.paneText(0);
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
