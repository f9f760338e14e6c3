// Pictures of the window for the README, taken from the real program with
// saved hosts and a live Telnet pane: at 96 DPI restored to 960 x 800 (half
// of a 1920-pixel display), and at 192 DPI maximized on a 1920 x 1080 display
// (at_dpi.sh). Each is cut to the window's client area.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "pane_gui_rig.hpp"
#include "test_dpi.hpp"
#include "support/host_process.hpp"
#include "support/telnetd.hpp"

namespace skarvell::gui {
namespace {

TEST(SizesScreenshot, HalfAScreenAndTwiceTheScale) {
  ASSERT_TRUE(dpiAware);
  test::Telnetd server;
  ASSERT_TRUE(server.ok()) << server.why();
  PaneRig rig;
  ASSERT_TRUE(rig.ready());
  App& program = rig.program();
  ASSERT_TRUE(program.saveHost(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()), "", "Lab shell"));
  ASSERT_TRUE(program.saveHost(protocolIndexSsh, "10.20.0.15", "22", "deploy", "Build server"));
  ASSERT_TRUE(program.setText(114, ""));
  const bool twice = testDpi() >= 192;
  if (twice) {
    ShowWindow(program.mainWindow(), SW_MAXIMIZE);
    ASSERT_TRUE(waitUntil([&] { return IsZoomed(program.mainWindow()) != 0; }, 10s));
  } else {
    ASSERT_TRUE(program.resizeClient(960, 800));
  }
  ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port()))) << rig.lastMessage();
  ASSERT_TRUE(rig.waitForText(0, "[Telnet] Connected (unencrypted)."));
  rig.type(0, "echo window $((6*7)); uname -s\r");
  ASSERT_TRUE(rig.waitForText(0, "Linux"));
  ASSERT_TRUE(program.setText(102, "192.168.1.20"));
  ASSERT_TRUE(program.setText(104, "admin"));
  Sleep(1000);  // let the last paint land
  ASSERT_TRUE(program.sync());

  const std::string whole = std::string(twice ? SKARVELL_SCREENSHOT_192 : SKARVELL_SCREENSHOT_960) + ".whole.png";
  ASSERT_TRUE(screenshot(whole));
  const POINT o = program.clientOrigin();
  const SIZE client = program.clientSize();
  const std::string cut = twice ? SKARVELL_SCREENSHOT_192 : SKARVELL_SCREENSHOT_960;
  ASSERT_TRUE(test::runHostShell("convert '" + whole + "' -crop " + std::to_string(client.cx) + "x" +
                                 std::to_string(client.cy) + "+" + std::to_string(o.x) + "+" + std::to_string(o.y) +
                                 " +repage -strip png:'" + cut + "' && rm -f '" + whole + "'"));
  // The header band across the top, the field colour in the host field.
  EXPECT_EQ(pixelOf(cut, client.cx / 2, 5), "31,42,59");
  const Rect host = program.childRect(program.control(102));
  EXPECT_EQ(pixelOf(cut, host.x + host.width - 8, host.y + host.height / 2), "31,39,52") << describe(host);
  std::printf("Screenshot of the window (%ld x %ld at %d DPI) saved to %s\n", client.cx, client.cy, testDpi(),
              cut.c_str());
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
