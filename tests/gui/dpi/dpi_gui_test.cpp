// The main window at any display scaling: run with the display at 96 DPI in
// the shared prefix, and at 144 and 192 DPI in prefixes of their own
// (at_dpi.sh). Every place and size of the form is its 96-DPI figure scaled by
// DPI / 96, the fonts grow the same way, and a pane is told the columns and
// rows that its view's font really fits.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "connectors/ssh/standin_client.hpp"
#include "desktop/form_layout.hpp"
#include "gui_driver.hpp"
#include "pane_gui_rig.hpp"
#include "test_dpi.hpp"
#include "panes/pane_grid.hpp"
#include "support/host_process.hpp"

namespace skarvell::gui {
namespace {

int scaled(int figure) { return MulDiv(figure, testDpi(), 96); }

int screenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The line height of a font of this pixel height, drawn here.
int fontLine(int height) {
  HFONT font = CreateFontW(-height, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Segoe UI");
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  return metrics.tmHeight;
}

class AtDpi : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dpiAware);
    // The prefix is set up as the test was told.
    ASSERT_EQ(screenDpi(), testDpi()) << "the display is not at the DPI under test";
  }
};

struct Placed {
  int id;
  Rect at96;
};

// The form in a client area of width x height at 96 DPI (its floors included).
std::vector<Placed> formAt96(int width, int height) {
  return {{102, {375, 94, std::max(width - 1041, 125), 29}}, {103, {width - 665, 94, 70, 29}},  {104, {width - 584, 94, 157, 29}},
          {105, {width - 418, 94, 148, 29}},  {106, {width - 262, 91, 108, 34}}, {107, {width - 148, 91, 133, 34}},
          {112, {246, 148, std::max(width - 538, 150), 31}}, {110, {width - 278, 145, 112, 32}}, {111, {width - 160, 145, 145, 32}},
          {114, {17, 91, 213, 28}},           {113, {17, 142, 213, 28}},         {108, {17, 178, 213, height - 308}},
          {109, {17, height - 101, 213, 33}}};
}

// The form of a client area of width x height at 96 DPI, and the rows of
// its list and protocol choice, as they must stand at `dpi` (the client area
// scaled).
void expectFormAt(App& program, int dpi, int width, int height) {
  const auto scaledTo = [dpi](int figure) { return MulDiv(figure, dpi, 96); };
  // At 96 DPI every figure holds exactly; above it, within a pixel of rounding.
  const int slack = dpi == 96 ? 0 : 1;
  const auto within = [&](int got, int figure) { return std::abs(got - scaledTo(figure)) <= slack; };
  // Narrower than the wide form, the places are the layout's for the area.
  if (width < 1165) {
    const FormLayout l = formLayout(scaledTo(width), scaledTo(height), dpi);
    for (const auto& [id, part] : {std::pair{102, FormControl::host}, std::pair{103, FormControl::port},
                                   std::pair{106, FormControl::connect}, std::pair{108, FormControl::savedHosts},
                                   std::pair{112, FormControl::tabStrip}}) {
      const Rect got = program.childRect(program.control(id));
      const LayoutRect& want = l.at(part);
      EXPECT_EQ(got, (Rect{want.x, want.y, want.width, want.height})) << "control " << id << " at " << describe(got);
    }
  }
  for (const Placed& p : width < 1165 ? std::vector<Placed>{} : formAt96(width, height)) {
    const Rect got = program.childRect(program.control(p.id));
    EXPECT_TRUE(within(got.x, p.at96.x) && within(got.y, p.at96.y) && within(got.width, p.at96.width) &&
                within(got.height, p.at96.height))
        << "control " << p.id << " at " << describe(got) << ", want " << describe(p.at96) << " scaled by " << dpi
        << " / 96";
  }
  const Rect combo = program.childRect(program.control(101));
  EXPECT_TRUE(within(combo.x, 252) && within(combo.y, 94) && within(combo.width, 112)) << describe(combo);

  // The fonts: the list's rows are one line of the interface font, made at
  // 16 pixels scaled; the protocol choice's rows are 28 pixels scaled.
  const int row = static_cast<int>(sendMessage(program.control(108), LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(row, fontLine(scaledTo(16)));
  EXPECT_NEAR(row, fontLine(16) * dpi / 96, 2) << "the row at 96 DPI is " << fontLine(16);
  EXPECT_EQ(sendMessage(program.control(101), CB_GETITEMHEIGHT, 0, 0), scaledTo(28));
}

TEST_F(AtDpi, FormAndFontsScaleWithTheDisplay) {
  App program(isolatedProgram());
  ASSERT_TRUE(program.started()) << "error " << program.startError();
  ASSERT_NE(program.waitForMainWindow(), nullptr);
  // The client area of 1280 x 800 at 96 DPI, enlarged as the display is.
  ASSERT_TRUE(program.resizeClient(scaled(1280), scaled(800)));
  expectFormAt(program, testDpi(), 1280, 800);
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

// Moved to a display of 144 DPI (the message a per-monitor aware window gets;
// under Wine only a test sends it), the window makes its fonts and layout
// anew for that display.
TEST_F(AtDpi, AnotherDisplaysDpiScalesTheWindowAgain) {
  if (testDpi() != 96) GTEST_SKIP() << "sent from 96 DPI only";
  App program(isolatedProgram());
  ASSERT_TRUE(program.started()) << "error " << program.startError();
  ASSERT_NE(program.waitForMainWindow(), nullptr);
  ASSERT_TRUE(program.resizeClient(1000, 600));
  // No suggested rectangle: the window keeps its place and size, and is sized
  // below (1.5 x 1000 x 600, within the 96-DPI display).
  sendMessage(program.mainWindow(), WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
  ASSERT_TRUE(program.resizeClient(1500, 900));
  expectFormAt(program, 144, 1000, 600);
  EXPECT_EQ(program.close(), std::optional<DWORD>(0));
}

TEST_F(AtDpi, PaneIsToldTheCharactersItsFontFits) {
  test::startWineDesktop();
  test::SystemClientStandin client(test::systemClientPath());
  ASSERT_TRUE(client.ok());
  PaneRig rig(isolatedProgram());
  ASSERT_TRUE(rig.ready());
  const int width = scaled(1280), height = scaled(800);
  ASSERT_TRUE(rig.program().resizeClient(width, height));
  ASSERT_TRUE(rig.connect(protocolIndexSsh, "10.1.2.3", "2222", "admin")) << rig.lastMessage();
  const ToldSize told = rig.waitForToldSize(0);
  const std::string text = rig.paneText(0);
  ASSERT_GT(told.columns, 0) << text;
  const int columns = told.columns, rows = told.rows;

  const ViewCell cell = measuredViewCell(rig.view(0));
  ASSERT_GT(cell.width, 0) << text;
  ASSERT_GT(cell.height, 0) << text;
  RECT inside{};
  GetClientRect(rig.view(0), &inside);
  // The pane fits in its view...
  EXPECT_LE(columns * cell.width, inside.right) << "cell " << cell.width << " x " << cell.height;
  EXPECT_LE(rows * cell.height, inside.bottom) << "cell " << cell.width << " x " << cell.height;
  // ...and is what the grid gives for the cell the view really draws: the
  // rows exactly, the columns within 4 % (the program shares a run of every
  // printable character out, this test lines of the pane's own text; the two
  // agree exactly for a monospaced font, not for a face put in its place).
  const CellSize want = paneCharacters(1, width, height, {testDpi(), cell.width, cell.height});
  EXPECT_EQ(rows, want.rows);
  EXPECT_NEAR(columns, want.cols, want.cols / 25 + 1);
  // And it is what a display of the fraction of the size at 96 DPI gives for
  // the cell scaled back (the font's own rounding at each size aside).
  const double back = 96.0 / testDpi();
  const CellSize at96 = paneCharacters(1, 1280, 800, {96, cell.width * back, cell.height * back});
  EXPECT_NEAR(columns, at96.cols, at96.cols / 25 + 1) << "96-DPI columns";
  EXPECT_NEAR(rows, at96.rows, 1) << "96-DPI rows";
  std::printf("At %d DPI: cell %.2f x %.2f, pane %d x %d (view %ld x %ld)\n", testDpi(), cell.width,
              cell.height, columns, rows, inside.right, inside.bottom);
  EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace skarvell::gui
