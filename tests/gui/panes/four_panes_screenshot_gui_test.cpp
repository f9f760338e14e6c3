// The picture of four live panes for the README, taken from the real program,
// and what the screen shows in it: every pane's header and view drawn.
#include <gtest/gtest.h>

#include <thread>

#include "pane_gui_rig.hpp"
#include "screen_pixels.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {
namespace {

TEST(FourPanes, Screenshot) {
  test::Telnetd server;
  ASSERT_TRUE(server.ok()) << server.why();
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  // Saved hosts in the list beside the panes, as a user's would be.
  ASSERT_TRUE(rig.program().saveHost(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()), "",
                                     "Lab shell"));
  ASSERT_TRUE(rig.program().saveHost(protocolIndexSsh, "10.20.0.15", "22", "deploy", "Build server"));
  ASSERT_TRUE(rig.program().saveHost(protocolIndexFtp, "files.lab.example", "21", "ftpuser", "Lab files"));
  ASSERT_TRUE(rig.program().setText(114, ""));
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port())))
        << rig.lastMessage();
    ASSERT_TRUE(rig.waitForText(i, "[Telnet] Connected (unencrypted)."));
    rig.type(i, "echo pane " + std::to_string(i + 1) + "; uname -s\r");
    ASSERT_TRUE(rig.waitForText(i, "Linux"));
  }
  // What devices draw: a coloured listing with a reversed header bar, and a
  // box of line-drawing characters around a menu whose chosen row is reversed.
  rig.type(1, "printf '\\033[7m %-30s\\033[0m\\n\\033[1;34mbin\\033[0m  \\033[1;32mbuild.sh\\033[0m  "
              "\\033[36mlib64\\033[0m  \\033[31marchive.tar.gz\\033[0m  \\033[33;1mdev\\033[0m\\n' 'Listing'\r");
  ASSERT_TRUE(rig.waitForText(1, "archive.tar.gz"));
  rig.type(3, "printf '\\033(0lqqqqqqqqqqqqk\\nx\\033(B\\033[7m Connect    \\033[0m\\033(0x\\nx\\033(B Disconnect "
              "\\033(0x\\nmqqqqqqqqqqqqj\\033(B\\n'\r");
  ASSERT_TRUE(rig.waitForText(3, "Disconnect"));
  // The first shell names its window, and the second rings its bell while
  // another pane is selected: their headers say so.
  rig.type(0, "printf '\\033]2;admin@lab: /var/log\\007'; echo titled\r");
  rig.type(2, "printf '\\a'; echo rang\r");
  ASSERT_TRUE(rig.waitForText(0, "titled"));
  ASSERT_TRUE(rig.waitForText(2, "rang"));
  const std::vector<HWND> shownHeaders = rig.headers();
  ASSERT_EQ(shownHeaders.size(), 4u);
  for (int i = 0; i < 100 && (windowText(shownHeaders[0]).find("admin@lab") == std::string::npos ||
                              windowText(shownHeaders[2]).rfind("\u25CF ", 0) != 0);
       ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(windowText(shownHeaders[0]).find(" \u2014 admin@lab: /var/log"), std::string::npos)
      << windowText(shownHeaders[0]);
  EXPECT_EQ(windowText(shownHeaders[2]).rfind("\u25CF ", 0), 0u) << windowText(shownHeaders[2]);
  ASSERT_TRUE(rig.program().sync());
  std::this_thread::sleep_for(500ms);  // let the last paint land
  ASSERT_TRUE(screenshot(SKARVELL_FOUR_PANES_SCREENSHOT));
  // Each pane opens its view where a lone pane would stand, over the others'
  // headers and views, and the view draws itself there before tiling moves
  // it; what it covered must be drawn again. Each header shows its title and
  // each view its text, on the screen: an area that is one colour shows
  // neither.
  const auto shot = ScreenPicture::take(SKARVELL_FOUR_PANES_SCREENSHOT ".ppm");
  ASSERT_TRUE(shot);
  const std::vector<HWND> headers = rig.headers(), views = rig.views();
  ASSERT_EQ(headers.size(), 4u);
  ASSERT_EQ(views.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Legibility header = readArea(*shot, clientOnScreen(headers[i], 2));
    EXPECT_GT(header.inkPixels, 20) << "header of pane " << i + 1 << " on "
                                    << describeColour(header.background);
    const Legibility view = readArea(*shot, clientOnScreen(views[i], 2));
    EXPECT_GT(view.inkPixels, 200) << "view of pane " << i + 1 << " on " << describeColour(view.background);
  }
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
