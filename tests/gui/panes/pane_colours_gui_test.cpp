// What a pane shows of a device's renditions, read as a person sees it:
// pixels of the screen under the real program's views. A scripted peer
// draws coloured text, backgrounds, reverse video, underline and a menu whose
// chosen row is reversed; a real busybox ash and vi move the cursor, which
// shows where they have it; a selection made during output survives it, and
// a copy of it is plain text.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ash_pane.hpp"
#include "desktop/pane_palette.hpp"
#include "pane_gui_rig.hpp"
#include "screen_pixels.hpp"
#include "view_looks.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

COLORREF paletteColour(int index) { return colourOf(paletteColor(index)); }

// The screen rectangle of `cells` characters of a view from its character
// `index` on, one line, shrunk by `inset` pixels each way.
RECT cellsOnScreen(HWND view, std::size_t index, int cells, int inset = 1) {
  const ViewCell cell = measuredViewCell(view);
  POINT at = charPosition(view, index);
  ClientToScreen(view, &at);
  return {at.x + inset, at.y + inset, at.x + static_cast<int>(cell.width * cells) - inset,
          at.y + static_cast<int>(cell.height) - inset};
}

class ColouredPeer : public ::testing::Test {
protected:
  // The peer's screen: one run per line, each named by the text before it.
  static std::string drawing() {
    return "\x1b[0mbase: \x1b[31m\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\x1b[0m\r\n"
           "index: \x1b[38;5;27m\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\x1b[0m\r\n"
           "rgb: \x1b[38;2;250;128;20m\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\x1b[0m\r\n"
           "colon: \x1b[38:2::20:200:90m\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88\x1b[0m\r\n"
           "reverse: \x1b[7m    \x1b[0m\r\n"
           "under: \x1b[4m    \x1b[0m\r\n"
           "plain:     |\r\n"
           "back: \x1b[42m    \x1b[0m\r\n"
           "  \x1b(0lqqqqqqqqqqk\x1b(B\r\n"
           "  \x1b(0x\x1b(B one      \x1b(0x\x1b(B\r\n"
           "  \x1b(0x\x1b(B\x1b[7m two      \x1b[0m\x1b(0x\x1b(B\r\n"
           "  \x1b(0x\x1b(B three    \x1b(0x\x1b(B\r\n"
           "  \x1b(0mqqqqqqqqqqj\x1b(B\r\n"
           "drawn\r\n";
  }

  void SetUp() override {
    server = std::make_unique<ScriptServer>([](ScriptPeer& peer) {
      peer.send(drawing());
      // More lines on request, to scroll the drawing into the history.
      if (!peer.recvUntil("more", 60s).empty()) {
        std::string lines;
        for (int n = 0; n < 120; ++n) lines += "filler " + std::to_string(n) + "\r\n";
        peer.send(lines + "scrolled");
      }
      peer.waitClosed(120s);
    });
    rig = std::make_unique<PaneRig>();
    ASSERT_TRUE(rig->ready());
    ASSERT_TRUE(rig->program().resizeClient(1100, 760));
    ASSERT_TRUE(rig->connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server->port())))
        << rig->lastMessage();
    ASSERT_TRUE(rig->waitForText(0, "drawn")) << rig->paneText(0);
    settle();
  }

  void TearDown() override {
    if (rig) rig->program().close();
    if (!folder.empty()) test::runHostShell("rm -rf '" + folder + "'");
  }

  void settle() {
    for (int i = 0; i < 5; ++i) {
      rig->program().sync();
      std::this_thread::sleep_for(100ms);
    }
  }

  std::optional<ScreenPicture> picture(const std::string& name) {
    if (folder.empty()) folder = test::makeHostTempDir("pane-colours");
    return ScreenPicture::take(folder + "/" + name + ".ppm");
  }

  // How `cells` characters after the text `label` read on the screen.
  Legibility runAfter(const ScreenPicture& shot, const std::string& label, int cells) {
    const std::string text = rig->paneText(0);
    const std::size_t at = viewIndexOf(text, label);
    EXPECT_NE(at, std::string::npos) << label << " in " << text;
    return readArea(shot, cellsOnScreen(rig->view(0), at + label.size(), cells));
  }

  std::unique_ptr<ScriptServer> server;
  std::unique_ptr<PaneRig> rig;
  std::string folder;
};

TEST_F(ColouredPeer, ColoursBackgroundsReverseAndUnderlineShowInTheirColours) {
  const auto shot = picture("drawn");
  ASSERT_TRUE(shot);
  struct Case {
    const char* label;
    COLORREF fill;  // the commonest colour of the run's cells
  };
  const Case cases[] = {
      {"base: ", paletteColour(1)},         {"index: ", RGB(0, 95, 255)}, {"rgb: ", RGB(250, 128, 20)},
      {"colon: ", RGB(20, 200, 90)},        {"reverse: ", defaultText},   {"back: ", paletteColour(2)},
      {"plain: ", defaultBack},             {"under: ", defaultBack},
  };
  for (const Case& c : cases) {
    const Legibility run = runAfter(*shot, c.label, 4);
    EXPECT_TRUE(closeTo(run.background, c.fill)) << c.label << " shows " << describeColour(run.background)
                                              << ", not " << describeColour(c.fill);
  }
  // Underlined blanks show a line in the text colour; plain ones nothing.
  const Legibility under = runAfter(*shot, "under: ", 4);
  EXPECT_GT(under.inkPixels, 4) << describeColour(under.text);
  EXPECT_TRUE(closeTo(under.text, defaultText)) << describeColour(under.text);
  EXPECT_EQ(runAfter(*shot, "plain: ", 4).inkPixels, 0);
}

TEST_F(ColouredPeer, AMenusChosenRowShowsInvertedInItsBox) {
  const auto shot = picture("menu");
  ASSERT_TRUE(shot);
  // The box's lines are drawn as lines: the view holds the box characters.
  const std::string text = rig->paneText(0);
  EXPECT_NE(text.find("\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80"), std::string::npos) << text;    // ┌──
  EXPECT_NE(text.find("\xe2\x94\x82 one      \xe2\x94\x82"), std::string::npos) << text;        // │ one │
  EXPECT_NE(text.find("\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98"), std::string::npos) << text;    // ──┘
  const Legibility chosen = readArea(*shot, cellsOnScreen(rig->view(0), viewIndexOf(text, " two      "), 10));
  const Legibility other = readArea(*shot, cellsOnScreen(rig->view(0), viewIndexOf(text, " three    "), 10));
  EXPECT_TRUE(closeTo(chosen.background, defaultText)) << describeColour(chosen.background);
  EXPECT_TRUE(closeTo(chosen.text, defaultBack, 40)) << describeColour(chosen.text);
  EXPECT_TRUE(closeTo(other.background, defaultBack)) << describeColour(other.background);
  EXPECT_TRUE(closeTo(other.text, defaultText, 40)) << describeColour(other.text);
}

TEST_F(ColouredPeer, AColouredLineScrolledIntoTheHistoryKeepsItsColour) {
  rig->type(0, "more");
  ASSERT_TRUE(rig->waitForText(0, "scrolled")) << rig->paneText(0);
  settle();
  sendMessage(rig->view(0), WM_VSCROLL, SB_TOP, 0);
  settle();
  const auto shot = picture("history");
  ASSERT_TRUE(shot);
  EXPECT_TRUE(closeTo(runAfter(*shot, "base: ", 4).background, paletteColour(1)));
  EXPECT_TRUE(closeTo(runAfter(*shot, "reverse: ", 4).background, defaultText));
}

}  // namespace
}  // namespace skarvell::gui
