// A picture of the main window as it starts, saved for the README, and its
// bands, separator and protocol choice checked by colour at their places.
#include <gtest/gtest.h>

#include <string>

#include "gui_driver.hpp"
#include "support/host_process.hpp"

namespace skarvell::gui {
namespace {

TEST(Screenshot, MainWindowShowsTheDashboard) {
  LaunchOptions options;
  options.set.push_back({L"APPDATA", widenText(skarvell::test::localPath(skarvell::test::makeHostTempDir("shot")))});
  options.unset = {L"DRAVENLO_ASKPASS"};
  App program(options);
  ASSERT_TRUE(program.started()) << "error " << program.startError();
  ASSERT_NE(program.waitForMainWindow(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return IsZoomed(program.mainWindow()) != 0; }, 10s));
  // Let the first paint of every control settle.
  Sleep(1500);
  ASSERT_TRUE(program.sync());

  const std::string shot = SKARVELL_SCREENSHOT;
  ASSERT_TRUE(screenshot(shot));
  const POINT o = program.clientOrigin();
  const SIZE client = program.clientSize();
  auto at = [&](int x, int y) { return pixelOf(shot, o.x + x, o.y + y); };

  EXPECT_EQ(at(client.cx / 2, 5), "31,42,59") << "header band";
  EXPECT_EQ(at(client.cx - 30, 50), "31,42,59") << "header band";
  EXPECT_EQ(at(240, 300), "57,68,85") << "separator";
  EXPECT_EQ(at(900, client.cy - 200), "22,28,39") << "background";
  EXPECT_EQ(at(client.cx / 2, client.cy - 5), "31,42,59") << "footer band";
  EXPECT_EQ(at(300, 62), "22,28,39") << "below the header band";
  const Rect combo = program.childRect(program.control(101));
  const std::string choice = at(combo.x + 6, combo.y + 5);
  EXPECT_TRUE(choice == "25,120,72" || choice == "32,156,91") << "protocol choice: " << choice;

  std::printf("Screenshot of the main window saved to %s\n", shot.c_str());
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
