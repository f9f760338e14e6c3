// A picture of the main window with a few saved hosts, saved for the README,
// and its bands, separator, protocol choice and list checked by colour at
// their places.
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
  // The list as a user's would look: a few saved hosts, the form cleared after.
  ASSERT_TRUE(program.saveHost(0, "10.20.0.15", "22", "deploy", "Build server"));
  ASSERT_TRUE(program.saveHost(1, "192.168.1.1", "23", "admin", "Core router"));
  ASSERT_TRUE(program.saveHost(2, "files.lab.example", "21", "ftpuser", "Lab files"));
  ASSERT_TRUE(program.saveHost(3, "COM3", "115200", "", "Switch console"));
  ASSERT_TRUE(program.chooseComboItem(101, 0));
  ASSERT_TRUE(waitUntil([&] { return program.text(103) == "22"; }, 10s));
  for (const int field : {102, 104, 114}) ASSERT_TRUE(program.setText(field, ""));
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
  // The list with its four rows, on the field colour below them.
  EXPECT_EQ(sendMessage(program.control(108), LB_GETCOUNT), 4);
  const Rect list = program.childRect(program.control(108));
  EXPECT_EQ(at(list.x + list.width / 2, list.y + list.height - 10), "31,39,52") << "saved-host list";

  std::printf("Screenshot of the main window saved to %s\n", shot.c_str());
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
