// The main window as a user meets it: started as the real program, driven
// through window messages only.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "desktop/form_layout.hpp"
#include "gui_driver.hpp"
#include "support/host_process.hpp"

namespace skarvell::gui {
namespace {

// Expected both as the main window's title and as the caption of every message box that
// connectError() closes.
const std::string caption = "Skarvell - Network Terminal";

// Start options that keep a run independent of the machine it runs on. The two DRAVENLO variables
// are removed because a program that inherits DRAVENLO_ASKPASS as "1" writes a password and ends,
// so no main window would ever come.
LaunchOptions isolated() {
  LaunchOptions options;
  // Saved hosts of the run under test stay in a folder of their own.
  const std::string home = skarvell::test::makeHostTempDir("gui-appdata");
  options.set.push_back({L"APPDATA", widenText(skarvell::test::localPath(home))});
  options.unset = {L"DRAVENLO_ASKPASS", L"DRAVENLO_PASSWORD"};
  return options;
}

// Runs one program per test: googletest builds a new fixture for each TEST_F, so form contents
// never carry over from one test to the next.
class MainWindow : public ::testing::Test {
protected:
  // A fatal failure here skips the test body, so the tests may use the main window without
  // checking it. TearDown() still runs.
  void SetUp() override {
    program = std::make_unique<App>(isolated());
    ASSERT_TRUE(program->started()) << "error " << program->startError();
    ASSERT_NE(program->waitForMainWindow(), nullptr) << "no main window appeared";
  }
  // Also runs after a failed SetUp(), hence the checks for a missing program or window. The
  // message box check comes before close(), so a box that a test left open is reported as such.
  void TearDown() override {
    if (program && program->mainWindow()) {
      EXPECT_FALSE(program->messageBoxOpen());
      // A time-out gives an empty optional, which differs from 0 and so fails just as a non-zero
      // exit code does.
      EXPECT_EQ(program->close(), std::optional<DWORD>(0)) << "the program did not end cleanly";
    }
  }
  // Clicks CONNECT and returns the text of the message box it opens (closing it).
  std::string connectError() {
    // The texts in angle brackets match no message a test expects, so the caller's comparison
    // fails and prints the step that went wrong.
    if (!program->click(106)) return "<click failed>";
    auto box = program->waitForMessageBox();
    if (!box) return "<no message box>";
    // A wrong caption does not end the function: the box must still be closed, or it would be in
    // the way of the next step and of TearDown().
    EXPECT_EQ(box->caption, caption);
    EXPECT_TRUE(program->pressOk(*box));
    return box->text;
  }
  std::unique_ptr<App> program;
};

struct ExpectedControl {
  int id;
  const char* windowClass;
  const char* text;
  LONG style;  // without WS_CHILD | WS_VISIBLE
};

// Listed in sibling order, not by id: 114 and 113 stand between 107 and 108. The test compares by
// position, so a control added to the window needs its row at the same place here.
const ExpectedControl controlTable[] = {
    {101, "ComboBox", "", 0x10213},        {102, "Edit", "", 0x810080},
    {103, "Edit", "22", 0x810080},          {104, "Edit", "", 0x810080},
    {105, "Edit", "", 0x8100A0},            {106, "Button", "CONNECT", 0x10000},
    {107, "Button", "Save Host", 0x10000},  {114, "Edit", "", 0x810080},
    {113, "Edit", "", 0x810080},            {108, "ListBox", "", 0xA10101},
    {109, "Button", "Delete Host", 0},      {110, "Button", "Disconnect", 0},
    {111, "Button", "Close Tab  x", 0},     {112, "SysTabControl32", "", 0x10000},
};

// Compares without regard to case, as Windows does for class names. The parameters are copies, so
// lowering them in place leaves the caller's strings alone; the cast to unsigned char keeps
// std::tolower defined for negative chars.
bool sameClass(std::string a, std::string b) {
  for (auto* s : {&a, &b})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a == b;
}

TEST_F(MainWindow, IsMaximizedWithTheFourteenControlsInOrder) {
  HWND main = program->mainWindow();
  EXPECT_EQ(windowText(main), caption);
  const LONG style = GetWindowLongW(main, GWL_STYLE);
  // Each bit of the mask must be set; further bits, such as WS_MAXIMIZE on a maximized window, do
  // not matter.
  EXPECT_EQ(style & 0x12CF0000, 0x12CF0000);
  EXPECT_TRUE(IsZoomed(main));

  const auto children = program->children();
  // Fatal, because the loop below uses the index of a child for controlTable too.
  ASSERT_EQ(children.size(), std::size(controlTable));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& want = controlTable[i];
    SCOPED_TRACE("control " + std::to_string(want.id));
    HWND control = children[i];
    EXPECT_EQ(GetDlgCtrlID(control), want.id) << "creation order";
    EXPECT_TRUE(sameClass(className(control), want.windowClass)) << className(control);
    // Scroll bars come and go with the content, and their style bits with them.
    const LONG s = GetWindowLongW(control, GWL_STYLE);
    // An edit control takes WS_BORDER over and draws the frame itself.
    const LONG taken = sameClass(want.windowClass, "Edit") ? WS_BORDER : 0;
    // For an edit with 0x810080, adding WS_CHILD and WS_VISIBLE and dropping WS_BORDER leaves
    // 0x50010080. The list box loses WS_VSCROLL the same way, 0xA10101 becoming 0x810101 before
    // the two bits are added.
    const LONG fixed = (want.style | WS_CHILD | WS_VISIBLE) & ~(WS_VSCROLL | WS_HSCROLL | taken);
    EXPECT_EQ(s & fixed, fixed);
    if (sameClass(want.windowClass, "Edit")) {
      // The check above only finds missing bits. This one works both ways: 105 must have
      // ES_PASSWORD, and no other edit may have it.
      EXPECT_EQ(s & ES_PASSWORD, want.style & ES_PASSWORD);
    }
    // The combo box is left out here; its items and selection are checked after the loop.
    if (want.id != 101) {
      EXPECT_EQ(windowText(control), want.text);
    }
  }

  HWND combo = program->control(101);
  EXPECT_EQ(sendMessage(combo, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(sendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  const char* items[] = {"SSH", "Telnet", "FTP", "Serial"};
  for (int i = 0; i < 4; ++i) {
    wchar_t item[64] = {};
    // CB_GETLBTEXT takes no buffer size, so the length is checked first: at most 62 characters
    // plus the terminator fit into the 64.
    ASSERT_LT(sendMessage(combo, CB_GETLBTEXTLEN, i, 0), 63);
    sendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(narrowText(item), items[i]);
  }
  EXPECT_EQ(sendMessage(program->control(108), LB_GETCOUNT, 0, 0), 0);
}

TEST_F(MainWindow, ProtocolChoiceSwapsHostAndPort) {
  ASSERT_TRUE(program->setText(102, "10.0.0.5"));
  ASSERT_TRUE(program->setText(103, "2222"));
  ASSERT_TRUE(program->chooseComboItem(101, 3));
  EXPECT_TRUE(waitUntil([&] { return program->text(102) == "COM3" && program->text(103) == "9600"; }, 10s))
      << program->text(102) << " / " << program->text(103);

  ASSERT_TRUE(program->setText(102, "COM4"));
  ASSERT_TRUE(program->chooseComboItem(101, 0));
  // The network host comes back, but the port is the default 22, not the 2222 typed earlier: hosts
  // are remembered across the switch, ports are not.
  EXPECT_TRUE(waitUntil([&] { return program->text(102) == "10.0.0.5" && program->text(103) == "22"; }, 10s))
      << program->text(102) << " / " << program->text(103);

  // COM4 was remembered for the console.
  ASSERT_TRUE(program->chooseComboItem(101, 3));
  EXPECT_TRUE(waitUntil([&] { return program->text(102) == "COM4"; }, 10s)) << program->text(102);

  // The same protocol again: host stays, port back to its default.
  ASSERT_TRUE(program->chooseComboItem(101, 1));
  ASSERT_TRUE(waitUntil([&] { return program->text(103) == "23"; }, 10s));
  ASSERT_TRUE(program->setText(102, "router"));
  ASSERT_TRUE(program->setText(103, "2323"));
  ASSERT_TRUE(program->chooseComboItem(101, 1));
  // The wait is on the port because it is the field that changes, from 2323 to 23; once it has,
  // the host can be compared directly.
  EXPECT_TRUE(waitUntil([&] { return program->text(103) == "23"; }, 10s)) << program->text(103);
  EXPECT_EQ(program->text(102), "router");
}

TEST_F(MainWindow, FormErrorsAreShownInOrder) {
  ASSERT_TRUE(program->setText(102, ""));
  // Host and port are both wrong now, so the message shows which check comes first.
  ASSERT_TRUE(program->setText(103, "22x"));
  EXPECT_EQ(connectError(), "enter a valid port / baud rate");  // before the empty host
  // One above the largest port. The host is still empty, so the range check precedes the host
  // check as well.
  ASSERT_TRUE(program->setText(103, "65536"));
  EXPECT_EQ(connectError(), "network port must be 1\u201365535");
  // Blanks around a port are accepted, while a host of blanks alone counts as empty; the message
  // about the host proves both.
  ASSERT_TRUE(program->setText(103, " 22 "));
  ASSERT_TRUE(program->setText(102, "   "));
  EXPECT_EQ(connectError(), "enter the host IP, DNS name or COM port");
  // The console takes baud rates above the network range.
  ASSERT_TRUE(program->chooseComboItem(101, 3));
  ASSERT_TRUE(waitUntil([&] { return program->text(103) == "9600"; }, 10s));
  // Answered with the message for an invalid number, not the one for the network range: the
  // console has its own limit, below 921601.
  ASSERT_TRUE(program->setText(103, "921601"));
  EXPECT_EQ(connectError(), "enter a valid port / baud rate");
}

TEST_F(MainWindow, PaneButtonsWithoutPanesDoNothing) {
  ASSERT_TRUE(program->setText(102, "10.0.0.5"));
  ASSERT_TRUE(program->click(110));  // Disconnect
  ASSERT_TRUE(program->click(111));  // Close Tab
  // Clicks are only posted, so without this wait the checks below could run before the program has
  // handled them.
  ASSERT_TRUE(program->sync());
  EXPECT_FALSE(program->waitForMessageBox(1s));
  EXPECT_EQ(program->text(102), "10.0.0.5");
  EXPECT_TRUE(program->childrenOfClass(L"RICHEDIT50W").empty());
}

struct Placed {
  int id;
  Rect where;
};

// Failures are not fatal, so one run reports every misplaced control of the table.
void expectPlaced(const App& a, const std::vector<Placed>& table) {
  for (const auto& p : table) {
    const Rect got = a.childRect(a.control(p.id));
    EXPECT_EQ(got, p.where) << "control " << p.id << " at " << describe(got) << ", want "
                            << describe(p.where);
  }
}

TEST_F(MainWindow, LayoutFollowsTheClientArea) {
  ASSERT_TRUE(program->resizeClient(1280, 800));
  const int screenWidth = 1280, screenHeight = 800;
  // Literal numbers, independent of formLayout(). At 1280 the host is 1280 - 1041 = 239 wide and
  // ends at 375 + 239 = 614, one pixel before the port at 1280 - 665 = 615.
  expectPlaced(*program, {{102, {375, 94, screenWidth - 1041, 29}},
                          {103, {screenWidth - 665, 94, 70, 29}},
                          {104, {screenWidth - 584, 94, 157, 29}},
                          {105, {screenWidth - 418, 94, 148, 29}},
                          {106, {screenWidth - 262, 91, 108, 34}},
                          {107, {screenWidth - 148, 91, 133, 34}},
                          {112, {246, 148, screenWidth - 538, 31}},
                          {110, {screenWidth - 278, 145, 112, 32}},
                          {111, {screenWidth - 160, 145, 145, 32}},
                          {114, {17, 91, 213, 28}},
                          {113, {17, 142, 213, 28}},
                          // Ends above the saved-host count.
                          {108, {17, 178, 213, screenHeight - 308}},
                          {109, {17, screenHeight - 101, 213, 33}}});
  // The height is not compared, since a combo box sets its closed height itself.
  const Rect combo = program->childRect(program->control(101));
  EXPECT_EQ(combo.x, 252);
  EXPECT_EQ(combo.y, 94);
  EXPECT_EQ(combo.width, 112);

  // Narrower, every control goes where the layout puts it, down to the
  // smallest client area: the host field stays clear of the port field.
  const auto laidOut = [](int width, int height) {
    const FormLayout l = formLayout(width, height, 96);
    const auto r = [&l](FormControl c) {
      const LayoutRect& p = l.at(c);
      return Rect{p.x, p.y, p.width, p.height};
    };
    return std::vector<Placed>{{102, r(FormControl::host)},       {103, r(FormControl::port)},
                               {104, r(FormControl::user)},       {106, r(FormControl::connect)},
                               {112, r(FormControl::tabStrip)},   {108, r(FormControl::savedHosts)},
                               {109, r(FormControl::deleteHost)}, {114, r(FormControl::alias)}};
  };
  for (const auto& [w, h] : {std::pair{880, 600}, std::pair{879, 500}, std::pair{640, 480}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    ASSERT_TRUE(program->resizeClient(w, h));
    expectPlaced(*program, laidOut(w, h));
    const Rect host = program->childRect(program->control(102));
    const Rect port = program->childRect(program->control(103));
    // Either side by side or one above the other will do, so the port may move to a row below the
    // host.
    EXPECT_TRUE(host.x + host.width <= port.x || host.y + host.height <= port.y) << describe(host);
  }

  // 400 high is below the smallest height: the window stays 480 high.
  const SIZE refused = program->sizeClient(1000, 400);
  EXPECT_EQ(refused.cy, 480);
  expectPlaced(*program, laidOut(1000, 480));
}

struct HelperCase {
  const wchar_t* flag;  // null: unset
  const wchar_t* password;  // null: unset
  const char* output;
};

// The password must come out as UTF-8, é as the bytes c3 a9, with its trailing blank kept and no
// line end added. An unset password still ends with exit code 0.
TEST(PasswordHelper, WritesThePasswordAndNoWindow) {
  const HelperCase cases[] = {
      {L"1", L"s3cr\u00e9t with blanks ", "s3cr\xc3\xa9t with blanks "},
      {L"1", nullptr, ""},
      {L"1", L"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    LaunchOptions options;
    options.captureOutput = true;
    options.set.push_back({L"DRAVENLO_ASKPASS", c.flag});
    if (c.password) options.set.push_back({L"DRAVENLO_PASSWORD", c.password});
    else options.unset.push_back(L"DRAVENLO_PASSWORD");
    App helper(options);
    ASSERT_TRUE(helper.started()) << "error " << helper.startError();
    ASSERT_EQ(helper.waitForExit(60s), std::optional<DWORD>(0));
    EXPECT_EQ(helper.output(), c.output);
  }
}

TEST(PasswordHelper, OtherFlagValuesStartTheWindow) {
  for (const wchar_t* flag : {L" 1", L"true", L"01", L""}) {
    SCOPED_TRACE(narrowText(flag));
    LaunchOptions options = isolated();
    options.set.push_back({L"DRAVENLO_ASKPASS", flag});
    options.set.push_back({L"DRAVENLO_PASSWORD", L"never shown"});
    options.captureOutput = true;
    App program(options);
    ASSERT_TRUE(program.started()) << "error " << program.startError();
    ASSERT_NE(program.waitForMainWindow(), nullptr);
    EXPECT_EQ(program.close(), std::optional<DWORD>(0));
    EXPECT_EQ(program.output(), "");
  }
}

}  // namespace
}  // namespace skarvell::gui
