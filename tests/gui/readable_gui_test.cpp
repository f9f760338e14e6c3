// What the main window shows can be read: the saved-host list and the form's
// fields in their colours, with text that stands off its background, and a
// host's nickname shown exactly where the program puts it into a control.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "gui_driver.hpp"
#include "panes/pane_title.hpp"
#include "screen_pixels.hpp"
#include "support/host_process.hpp"

namespace skarvell::gui {
namespace {

constexpr int hostId = 102, portId = 103, userId = 104, passwordId = 105,
              listId = 108, tabsId = 112, searchId = 113, aliasId = 114;
constexpr int telnet = 1;
constexpr COLORREF fieldColour = RGB(31, 39, 52);
constexpr double leastContrast = 4.5;  // WCAG AA for body text

class Readable : public ::testing::Test {
protected:
  void SetUp() override {
    LaunchOptions options;
    options.set.push_back({L"APPDATA", widenText(test::localPath(folder))});
    options.unset = {L"DRAVENLO_ASKPASS", L"DRAVENLO_PASSWORD"};
    program = std::make_unique<App>(options);
    ASSERT_TRUE(program->started()) << "error " << program->startError();
    ASSERT_NE(program->waitForMainWindow(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return IsZoomed(program->mainWindow()) != 0; }, 10s));
  }
  void TearDown() override {
    if (program && program->mainWindow()) {
      EXPECT_FALSE(program->messageBoxOpen());
      EXPECT_EQ(program->close(), std::optional<DWORD>(0));
    }
    test::runHostShell("rm -rf '" + folder + "'");
  }

  int rowCount() const { return static_cast<int>(sendMessage(program->control(listId), LB_GETCOUNT)); }

  // A Telnet host saved from the form (port 1 of the loopback: opening it
  // makes a pane whose connection is refused at once).
  void saveHost(const std::string& nickname, const std::string& user) {
    ASSERT_TRUE(program->saveHost(telnet, "127.0.0.1", "1", user, nickname)) << "saving " << nickname;
  }

  // Clicks into a control, as the user does: it takes the focus.
  void clickInto(int id) {
    HWND control = program->control(id);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(program->sync());
  }

  std::optional<ScreenPicture> picture(const std::string& name) {
    if (!program->sync()) return std::nullopt;
    Sleep(400);  // the paints that the last messages caused
    return ScreenPicture::take(folder + "/" + name + ".ppm");
  }

  const std::string folder = test::makeHostTempDir("readable");
  std::unique_ptr<App> program;
};

// The field colours behind text that reads: the background is the field's,
// the text stands off it by the WCAG ratio for body text.
void expectFieldWithText(const ScreenPicture& shot, const RECT& area, const std::string& what) {
  const Legibility read = readArea(shot, area);
  EXPECT_EQ(describeColour(read.background), describeColour(fieldColour)) << what << ": background";
  EXPECT_GE(read.contrast, leastContrast) << what << ": text " << describeColour(read.text) << " on "
                                          << describeColour(read.background);
  EXPECT_GE(read.inkPixels, 10) << what << ": no text drawn";
}

void expectEmptyField(const ScreenPicture& shot, const RECT& area, const std::string& what) {
  const Legibility read = readArea(shot, area);
  EXPECT_EQ(describeColour(read.background), describeColour(fieldColour)) << what << ": background";
  // Only the caret, if any, stands off the field.
  EXPECT_GE(read.backgroundShare, 0.95) << what;
}

TEST_F(Readable, ListRowsAndFieldsShowTheFieldColours) {
  ASSERT_NO_FATAL_FAILURE(saveHost("Lab Ash", "ash"));
  ASSERT_NO_FATAL_FAILURE(saveHost("Lab Birch", "birch"));
  ASSERT_NO_FATAL_FAILURE(saveHost("Lab Cedar", "cedar"));
  HWND list = program->control(listId);
  ASSERT_EQ(rowCount(), 3);
  // Row 1 selected, rows 0 and 2 not; every field holds text, the search a
  // text that keeps all three rows; the host field has the focus.
  sendMessage(list, LB_SETCURSEL, 1, 0);
  ASSERT_TRUE(program->setText(portId, "2323"));
  ASSERT_TRUE(program->setText(passwordId, "secret"));
  ASSERT_TRUE(program->setText(searchId, "Lab"));
  ASSERT_TRUE(waitUntil([&] { return rowCount() == 3; }, 10s));
  sendMessage(list, LB_SETCURSEL, 1, 0);
  ASSERT_NO_FATAL_FAILURE(clickInto(hostId));

  const auto filled = picture("filled");
  ASSERT_TRUE(filled.has_value());
  const int rowHeight = static_cast<int>(sendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(rowHeight, 0);
  ASSERT_EQ(sendMessage(list, LB_GETTOPINDEX), 0);
  const RECT listArea = clientOnScreen(list);
  const auto row = [&](int index) {
    return RECT{listArea.left + 2, listArea.top + index * rowHeight + 1, listArea.right - 2,
                listArea.top + (index + 1) * rowHeight - 1};
  };
  expectFieldWithText(*filled, row(0), "list row 0 (not selected)");
  expectFieldWithText(*filled, row(2), "list row 2 (not selected)");
  {
    // The selection keeps the system's own colours; its text still reads.
    const Legibility selected = readArea(*filled, row(1));
    EXPECT_GE(selected.contrast, leastContrast) << "selected row: " << describeColour(selected.text) << " on "
                                               << describeColour(selected.background);
    EXPECT_GE(selected.inkPixels, 10);
  }
  // Below the rows the list is the field colour too.
  const RECT below{listArea.left + 2, listArea.top + 3 * rowHeight + 2, listArea.right - 2,
                   listArea.top + 3 * rowHeight + 40};
  expectEmptyField(*filled, below, "list below its rows");
  for (const int id : {hostId, portId, userId, passwordId, aliasId, searchId})
    expectFieldWithText(*filled, clientOnScreen(program->control(id), 2),
                        "field " + std::to_string(id) + (id == hostId ? " (focused)" : ""));

  // The same fields empty, the alias field focused this time.
  for (const int id : {hostId, portId, userId, passwordId, aliasId, searchId})
    ASSERT_TRUE(program->setText(id, ""));
  ASSERT_NO_FATAL_FAILURE(clickInto(aliasId));
  const auto empty = picture("empty");
  ASSERT_TRUE(empty.has_value());
  for (const int id : {hostId, portId, userId, passwordId, aliasId, searchId})
    expectEmptyField(*empty, clientOnScreen(program->control(id), 2),
                     "empty field " + std::to_string(id) + (id == aliasId ? " (focused)" : ""));
}

// Nicknames whose "&" a button or a tab item would read as a mnemonic mark:
// each host is opened from the list, and its tab item and header show the
// title as saved, every "&" included.
TEST_F(Readable, NicknamesShowEveryAmpersand) {
  // Every printable character, the blank inside (a nickname is saved trimmed).
  std::string printable = "a";
  for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
  const std::vector<std::string> nicknames = {"R&D <lab> & co", "&", std::string(64, '&'), "&&",
                                              printable};
  for (std::size_t i = 0; i < nicknames.size(); ++i)
    ASSERT_NO_FATAL_FAILURE(saveHost(nicknames[i], "user" + std::to_string(i)));
  ASSERT_EQ(rowCount(), static_cast<int>(nicknames.size()));

  HWND list = program->control(listId);
  HWND tabs = program->control(tabsId);
  for (std::size_t i = 0; i < nicknames.size(); ++i) {
    SCOPED_TRACE(nicknames[i]);
    // A double-click on the row: the form is filled and the pane opens.
    sendMessage(list, LB_SETCURSEL, i, 0);
    sendMessage(program->mainWindow(), WM_COMMAND, MAKEWPARAM(listId, LBN_DBLCLK),
                reinterpret_cast<LPARAM>(list));
    ASSERT_TRUE(waitUntil([&] { return sendMessage(tabs, TCM_GETITEMCOUNT) == static_cast<LRESULT>(i + 1); }))
        << (program->messageBoxOpen() ? "a message box opened" : "no pane");
    EXPECT_EQ(program->text(aliasId), nicknames[i]) << "the nickname field";
    const std::string title = paneTitle("Telnet", "127.0.0.1", nicknames[i]);
    EXPECT_EQ(shownLabel(tabItemText(tabs, static_cast<int>(i))), title) << "tab item";
    const std::vector<HWND> headers = program->childrenOfClass(L"Button");
    // The new pane is the selected one: its header is marked.
    const std::string marked = "\xe2\x96\xb6 " + title;
    bool found = false;
    for (HWND header : headers)
      if (GetDlgCtrlID(header) >= 410 && shownLabel(windowText(header)) == marked) found = true;
    EXPECT_TRUE(found) << "no header shows \"" << marked << "\"";
  }
  // The first nickname in full, as the report that found the fault saw it.
  EXPECT_EQ(shownLabel(tabItemText(tabs, 0)), "Telnet  R&D <lab> & co");
}

}  // namespace
}  // namespace skarvell::gui
