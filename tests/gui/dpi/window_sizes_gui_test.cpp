// The main window at every size and display scale, through the real program
// with a Telnet pane open: run at 96 DPI in the shared prefix and at 192 DPI
// in a prefix of its own (at_dpi.sh), once on a large display with the sizes
// scaled and once maximized on a 1920 x 1080 display. At every size the form's
// controls stay inside the client area and apart, the pane fills the layout's
// pane area, and the peer is told (NAWS) the characters the view fits; the
// peer is told a size at most every 100 ms while the window keeps changing,
// and after a burst of sizes (a drag) the view ends uncut at its place with
// all its text, and the peer is told the last size; its scroll bar is drawn
// plainly during the burst and in full after it.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/form_layout.hpp"
#include "gui_driver.hpp"
#include "pane_gui_rig.hpp"
#include "screen_pixels.hpp"
#include "support/host_process.hpp"
#include "test_dpi.hpp"
#include "panes/pane_grid.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using Clock = std::chrono::steady_clock;

int scaled(int figure) { return MulDiv(figure, testDpi(), 96); }

// What the main window's frame adds to its client area.
SIZE frameOf(HWND main) {
  RECT outer{}, inner{};
  GetWindowRect(main, &outer);
  GetClientRect(main, &inner);
  return {(outer.right - outer.left) - inner.right, (outer.bottom - outer.top) - inner.bottom};
}

// The client area of a drag's k-th move: a swing of 0.4 s at 20 ms a move.
SIZE clientOfMove(int k) {
  const int t = k % 20 < 10 ? k % 20 : 20 - k % 20;
  return SIZE{scaled(1000 + 25 * t), scaled(700 + 9 * t)};
}

// A Telnet peer that asks for the window size (DO NAWS), sends a few lines
// for the view's cell to be measured on, and keeps every size it is told
// with the time it came.
// Every printable ASCII character twice, in five lines of 38: the run the
// program measures its cell on.
constexpr int sampleLineLength = 38;
std::string sampleLines() {
  std::string run;
  for (int k = 0; k < 2; ++k)
    for (char c = ' '; c <= '~'; ++c) run.push_back(c);
  std::string lines;
  for (std::size_t at = 0; at < run.size(); at += sampleLineLength)
    lines += run.substr(at, sampleLineLength) + "\r\n";
  return lines;
}

// The view's cell as the mean advance over the sample lines (each on one
// row), and its line height.
ViewCell sampleCell(HWND view) {
  const auto at = [view](LRESULT index) {
    const LRESULT packed = sendMessage(view, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
    return POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
  };
  const std::string text = windowText(view);
  const std::string first = sampleLines().substr(0, sampleLineLength);
  ViewCell cell;
  const std::size_t found = text.find(first);
  if (found == std::string::npos) return cell;
  // The view's places count UTF-16 units, a line end as one.
  const std::string before = text.substr(0, found);
  long start = static_cast<long>(widenText(before).size());
  for (std::size_t i = before.find("\r\n"); i != std::string::npos; i = before.find("\r\n", i + 2)) --start;
  double advance = 0;
  int chars = 0;
  for (int line = 0; line < 5; ++line, start += sampleLineLength + 1) {
    const int length = line == 4 ? 190 - 4 * sampleLineLength : sampleLineLength;
    const POINT a = at(start), b = at(start + length - 1);
    if (a.y != b.y) continue;  // wrapped
    if (line == 0) cell.height = at(start + sampleLineLength + 1).y - a.y;
    advance += b.x - a.x;
    chars += length - 1;
  }
  if (chars > 0) cell.width = advance / chars;
  return cell;
}

class NawsPeer {
public:
  struct Told {
    Clock::time_point at;
    int columns, rows;
  };

  NawsPeer()
      : server([this](test::ScriptPeer& peer) {
          peer.send("\xff\xfd\x1f" + sampleLines() + "naws peer ready\r\n");
          std::string pending;
          for (int rounds = 0; rounds < 6000 && !stopping(); ++rounds) {  // 5 minutes at most
            pending += peer.recvFor(std::chrono::milliseconds(50));
            takeSizes(pending);
            if (const std::string more = takeToSend(); !more.empty()) peer.send(more);
          }
        }) {}
  ~NawsPeer() {
    {
      std::lock_guard lock(mu);
      stopped = true;
    }
  }
  int port() const { return server.port(); }
  // Sent to the program on the peer's next round.
  void send(std::string bytes) {
    std::lock_guard lock(mu);
    toSend += bytes;
  }
  std::vector<Told> sizes() const {
    std::lock_guard lock(mu);
    return told;
  }
  // Waits until the last size told has these rows and columns within
  // `slack` of these; the last size told.
  Told waitForLast(int columns, int rows, int slack) const {
    Told last{};
    waitUntil([&] {
      const auto all = sizes();
      if (all.empty()) return false;
      last = all.back();
      return std::abs(last.columns - columns) <= slack && last.rows == rows;
    }, std::chrono::seconds(10));
    return last;
  }

private:
  std::string takeToSend() {
    std::lock_guard lock(mu);
    return std::exchange(toSend, {});
  }
  bool stopping() const {
    std::lock_guard lock(mu);
    return stopped;
  }
  // IAC SB NAWS w1 w0 h1 h0 IAC SE, the sizes' bytes 255 doubled.
  void takeSizes(std::string& bytes) {
    for (;;) {
      const std::size_t at = bytes.find("\xff\xfa\x1f");
      if (at == std::string::npos) return;
      const std::size_t end = bytes.find("\xff\xf0", at + 3);
      if (end == std::string::npos) return;
      std::string body = bytes.substr(at + 3, end - at - 3);
      for (std::size_t i = 0; (i = body.find("\xff\xff", i)) != std::string::npos; ++i) body.erase(i, 1);
      bytes.erase(0, end + 2);
      if (body.size() != 4) continue;
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
      std::lock_guard lock(mu);
      told.push_back({Clock::now(), byte(0) * 256 + byte(1), byte(2) * 256 + byte(3)});
    }
  }

  mutable std::mutex mu;
  std::vector<Told> told;
  std::string toSend;
  bool stopped = false;
  test::ScriptServer server;  // last: its thread uses the rest
};

struct Control {
  int id;
  FormControl part;
};
const Control formControls[] = {
    {101, FormControl::protocol},   {102, FormControl::host},       {103, FormControl::port},
    {104, FormControl::user},       {105, FormControl::password},   {106, FormControl::connect},
    {107, FormControl::save},       {108, FormControl::savedHosts}, {109, FormControl::deleteHost},
    {110, FormControl::disconnect}, {111, FormControl::closeTab},   {112, FormControl::tabStrip},
    {113, FormControl::search},     {114, FormControl::alias},
};

LayoutRect asLayout(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// Whether a window region cuts the window (the views wear one while sizes
// keep coming).
bool cut(HWND window) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetWindowRgn(window, region);
  DeleteObject(region);
  return kind != ERROR;
}

std::string show(const LayoutRect& r) { return describe(Rect{r.x, r.y, r.width, r.height}); }

class WindowSizes : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dpiAware);
    ASSERT_TRUE(rig.ready());
    ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(peer.port()))) << rig.lastMessage();
    ASSERT_TRUE(rig.waitForText(0, "naws peer ready")) << rig.paneText(0);
  }
  void TearDown() override { EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0)); }

  // Waits (up to 5 s) until every control of the form stands where the
  // layout of a client area of `client` puts it.
  void waitForFormAt(SIZE client) {
    const FormLayout want = formLayout(client.cx, client.cy, testDpi());
    waitUntil([&] {
      for (const Control& c : formControls)
        if (asLayout(rig.program().childRect(rig.program().control(c.id))) != want.at(c.part)) return false;
      return true;
    }, 5s);
  }

  // Everything that must hold of a client area of the size the window has.
  void expectLaidOut() {
    App& program = rig.program();
    const SIZE client = program.clientSize();
    SCOPED_TRACE("client " + std::to_string(client.cx) + " x " + std::to_string(client.cy) + " at " +
                 std::to_string(testDpi()) + " DPI");
    const FormLayout want = formLayout(client.cx, client.cy, testDpi());
    const LayoutRect inside{0, 0, client.cx, client.cy};
    std::vector<std::pair<int, LayoutRect>> got;
    for (const Control& c : formControls) {
      const LayoutRect r = asLayout(program.childRect(program.control(c.id)));
      EXPECT_TRUE(r.within(inside)) << "control " << c.id << " at " << show(r);
      EXPECT_EQ(r, want.at(c.part)) << "control " << c.id << " at " << show(r) << ", laid out at "
                                    << show(want.at(c.part));
      for (const auto& [id, other] : got)
        EXPECT_FALSE(r.overlaps(other)) << "control " << c.id << " " << show(r) << " over " << id << " " << show(other);
      got.push_back({c.id, r});
    }
    // The protocol choice's selection field is as high as the fields.
    EXPECT_EQ(got[0].second.height, got[1].second.height) << "protocol choice beside the host field";
    // The painted captions, on the layout's own rectangles.
    for (std::size_t i = 0; i < formCaptionCount; ++i) {
      EXPECT_TRUE(want.captions[i].within(inside)) << "caption " << i;
      for (std::size_t j = i + 1; j < formCaptionCount; ++j)
        EXPECT_FALSE(want.captions[i].overlaps(want.captions[j])) << "captions " << i << " and " << j;
    }
    // The pane fills the pane area's width, inside the client area, uncut
    // (after a burst of sizes once they have been quiet a moment).
    const LayoutRect header = asLayout(program.childRect(rig.headers().at(0)));
    waitUntil([&] {
      const LayoutRect r = asLayout(program.childRect(rig.view(0)));
      return r.x == want.paneArea.x && r.right() == want.paneArea.right() && r.within(want.paneArea) &&
             !cut(rig.view(0));
    }, 5s);
    EXPECT_FALSE(cut(rig.view(0)));
    const LayoutRect view = asLayout(program.childRect(rig.view(0)));
    for (const LayoutRect& r : {header, view}) {
      EXPECT_TRUE(r.within(inside)) << show(r);
      EXPECT_TRUE(r.within(want.paneArea)) << show(r) << " in " << show(want.paneArea);
      EXPECT_EQ(r.x, want.paneArea.x) << show(r);
      EXPECT_EQ(r.right(), want.paneArea.right()) << show(r);
    }
    // The peer is told the characters that fill the view.
    const ViewCell cell = sampleCell(rig.view(0));
    ASSERT_GT(cell.width, 0);
    ASSERT_GT(cell.height, 0);
    const CellSize fits = paneCharacters(
        1, PaneArea{want.paneArea.x, want.paneArea.y, want.paneArea.width, want.paneArea.height},
        {testDpi(), cell.width, cell.height});
    const NawsPeer::Told told = peer.waitForLast(fits.cols, fits.rows, fits.cols / 50 + 1);
    // Rows exactly; columns within 2 % (the program measures the run's
    // extent in its font, this test the view's places of its characters).
    EXPECT_EQ(told.rows, fits.rows);
    EXPECT_NEAR(told.columns, fits.cols, fits.cols / 50 + 1) << "cell " << cell.width << " x " << cell.height;
    RECT viewInside{};
    GetClientRect(rig.view(0), &viewInside);
    EXPECT_LE(told.columns * cell.width, viewInside.right + cell.width) << "columns " << told.columns;
    EXPECT_LE(told.rows * cell.height, viewInside.bottom) << "rows " << told.rows;
  }

  NawsPeer peer;
  PaneRig rig;
};

TEST_F(WindowSizes, FollowsEverySizeDownToTheSmallest) {
  if (std::getenv("SKARVELL_TEST_SCREEN") != nullptr) GTEST_SKIP() << "a large display only";
  const ClientSize least = smallestClient(testDpi());
  // 96-DPI sizes, scaled to the display.
  const std::pair<int, int> sizes[] = {{1290, 815}, {960, 800}, {800, 600}, {640, 480}};
  for (const auto& [w, h] : sizes) {
    const SIZE got = rig.program().sizeClient(scaled(w), scaled(h));
    ASSERT_EQ(got.cx, scaled(w));
    ASSERT_EQ(got.cy, scaled(h));
    expectLaidOut();
  }
  EXPECT_EQ(least.width, scaled(640));
  EXPECT_EQ(least.height, scaled(480));
  // Below the smallest the window does not go.
  const SIZE refused = rig.program().sizeClient(least.width - scaled(40), least.height - 1);
  EXPECT_EQ(refused.cx, least.width);
  EXPECT_EQ(refused.cy, least.height);
  expectLaidOut();
}

// 200 % on a 1920 x 1080 display, maximized: 960 x 540 in 96-DPI figures.
TEST_F(WindowSizes, MaximizedOnAFullHdDisplay) {
  if (std::getenv("SKARVELL_TEST_SCREEN") == nullptr) GTEST_SKIP() << "on a 1920 x 1080 display only";
  ShowWindow(rig.program().mainWindow(), SW_MAXIMIZE);
  ASSERT_TRUE(waitUntil([&] { return IsZoomed(rig.program().mainWindow()) != 0; }, 10s));
  ASSERT_TRUE(rig.program().sync());
  EXPECT_LE(rig.program().clientSize().cx, 1920);
  expectLaidOut();
}

// Sizes changing faster than the settling period reach the peer at most once
// a period, and the last one is told.
TEST_F(WindowSizes, APeerIsToldSizesAtMostEveryHundredMilliseconds) {
  if (std::getenv("SKARVELL_TEST_SCREEN") != nullptr) GTEST_SKIP() << "a large display only";
  ASSERT_TRUE(rig.program().resizeClient(scaled(1000), scaled(700)));
  expectLaidOut();
  const std::size_t before = peer.sizes().size();
  const Clock::time_point start = Clock::now();
  int changes = 0;
  for (; changes < 40; ++changes) {
    // Every step changes the columns the pane fits.
    rig.program().sizeClient(scaled(1000 + 6 * changes), scaled(700 + (changes % 2) * 20));
    if (Clock::now() - start > std::chrono::seconds(20)) break;
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  expectLaidOut();
  const auto all = peer.sizes();
  ASSERT_GT(all.size(), before);
  std::vector<double> gaps;
  for (std::size_t i = before + 1; i < all.size(); ++i)
    gaps.push_back(std::chrono::duration<double, std::milli>(all[i].at - all[i - 1].at).count());
  const std::size_t told = all.size() - before;
  std::printf("%d size changes in %.2f s; the peer was told %zu sizes\n", changes, took, told);
  EXPECT_LE(told, static_cast<std::size_t>(took * 10) + 2) << "sizes told for " << changes << " changes";
  // Network delivery may bunch two a little; never a burst.
  for (const double gap : gaps) EXPECT_GE(gap, 60.0) << "two sizes told " << gap << " ms apart";
}

// A drag's sizes as they come, asynchronously, 50 a second for 2 s, while the
// view holds more text than it re-lays quickly: the view keeps its size and
// is cut to its place meanwhile; afterwards it fills its place uncut with
// every line it held and got meanwhile, the peer is told the last size, and
// no size twice in a row.
TEST_F(WindowSizes, AfterADragTheViewFillsItsPlaceWithAllItsTextAndThePeerHasTheLastSize) {
  if (std::getenv("SKARVELL_TEST_SCREEN") != nullptr) GTEST_SKIP() << "a large display only";
  ASSERT_TRUE(rig.program().resizeClient(scaled(1000), scaled(700)));
  const auto filler = [](int from, int to) {
    std::string lines;
    char line[48];
    for (int n = from; n < to; ++n) {
      std::snprintf(line, sizeof line, "filler %05d %.26s\r\n", n, "abcdefghijklmnopqrstuvwxyz");
      lines += line;
    }
    return lines;
  };
  constexpr int before = 800, during = 200;  // 40 characters each: 32,000 before the drag
  peer.send(filler(0, before));
  ASSERT_TRUE(rig.waitForText(0, "filler 00799"));
  const std::size_t toldBefore = peer.sizes().size();

  HWND main = rig.program().mainWindow();
  const SIZE frame = frameOf(main);
  constexpr int moves = 100;
  const Clock::time_point start = Clock::now();
  for (int k = 0; k < moves; ++k) {
    if (k == moves / 2) peer.send(filler(before, before + during));
    const SIZE client = clientOfMove(k);
    SetWindowPos(main, nullptr, 0, 0, client.cx + frame.cx, client.cy + frame.cy,
                 SWP_ASYNCWINDOWPOS | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::this_thread::sleep_until(start + (k + 1) * 20ms);
  }
  const SIZE last = clientOfMove(moves - 1);
  const Clock::time_point lastMove = Clock::now();
  ASSERT_TRUE(waitUntil([&] {
    const SIZE now = rig.program().clientSize();
    return now.cx == last.cx && now.cy == last.cy;
  }, 30s));
  // The last layout may come after a message sent now (it waits for the
  // sent messages): the form is compared once it holds still at the layout.
  waitForFormAt(last);
  ASSERT_TRUE(rig.program().sync());
  expectLaidOut();

  // Every line, once and in order (the view's line ends aside).
  ASSERT_TRUE(rig.waitForText(0, "filler 00999"));
  std::string text = rig.paneText(0);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  std::string lines = filler(0, before + during);
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](char c) { return c == '\r' || c == '\n'; }), lines.end());
  EXPECT_NE(text.find(lines), std::string::npos) << "the view's text has not all the lines in order";

  const auto all = peer.sizes();
  ASSERT_GT(all.size(), toldBefore);
  std::printf("%d sizes in %.2f s; the peer was told %zu, the last %.0f ms after the last size was sent\n", moves,
              std::chrono::duration<double>(lastMove - start).count(), all.size() - toldBefore,
              std::chrono::duration<double, std::milli>(all.back().at - lastMove).count());
  for (std::size_t i = toldBefore + 1; i < all.size(); ++i)
    EXPECT_FALSE(all[i].columns == all[i - 1].columns && all[i].rows == all[i - 1].rows)
        << "the same size told twice in a row: " << all[i].columns << " x " << all[i].rows;
}

// How the view's scroll bar shows on the screen: the share of its commonest
// colour (1 when the bar's place is one plain fill, less with arrows and a
// thumb drawn).
double scrollBarPlainShare(HWND view, const std::string& picturePath) {
  RECT outer{}, inner{};
  GetWindowRect(view, &outer);
  GetClientRect(view, &inner);
  MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&inner), 2);
  const auto picture = ScreenPicture::take(picturePath);
  if (!picture) return -1;
  // Inside the border, beside the client area.
  return readArea(*picture, RECT{inner.right, outer.top + 2, outer.right - 2, outer.bottom - 2}).backgroundShare;
}

// While sizes keep coming, every size of the main window makes Wine repaint
// every child's frame, and a view's scroll bar costs about 4 ms to draw: the
// views' frames are drawn plainly for that while, and in full once the sizes
// are quiet.
TEST_F(WindowSizes, AViewsScrollBarIsPlainWhileSizesComeAndDrawnOnceTheyStop) {
  if (std::getenv("SKARVELL_TEST_SCREEN") != nullptr) GTEST_SKIP() << "a large display only";
  ASSERT_TRUE(rig.program().resizeClient(scaled(1000), scaled(700)));
  std::string lines;
  char line[48];
  for (int n = 0; n < 800; ++n) {  // more than the view is high, and more than it re-lays quickly
    std::snprintf(line, sizeof line, "scrolled %05d %.26s\r\n", n, "abcdefghijklmnopqrstuvwxyz");
    lines += line;
  }
  peer.send(lines);
  ASSERT_TRUE(rig.waitForText(0, "scrolled 00799"));
  expectLaidOut();
  const std::string picture = "/tmp/skarvell-scroll-bar-" + std::to_string(GetCurrentProcessId()) + ".ppm";
  HWND view = rig.view(0);
  const double before = scrollBarPlainShare(view, picture);
  ASSERT_GE(before, 0) << "no picture of the screen";
  EXPECT_LT(before, 0.99) << "the scroll bar before any burst of sizes";

  // Sizes 20 ms apart, every one larger than where the view stands (it keeps
  // its size meanwhile, uncut), until the picture is taken.
  HWND main = rig.program().mainWindow();
  const SIZE frame = frameOf(main);
  std::atomic<bool> stop{false};
  std::thread sizes([&] {
    for (int k = 0; k < 1000 && !stop.load(); ++k) {  // 20 s at most
      const SIZE client = clientOfMove(k);
      SetWindowPos(main, nullptr, 0, 0, client.cx + frame.cx, client.cy + frame.cy,
                   SWP_ASYNCWINDOWPOS | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      std::this_thread::sleep_for(20ms);
    }
  });
  // Not every size makes Wine repaint the frames (nor every DPI); the view's
  // own frame is asked for again meanwhile, as any repaint would.
  std::this_thread::sleep_for(400ms);
  RedrawWindow(view, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  std::this_thread::sleep_for(200ms);
  const double during = scrollBarPlainShare(view, picture);
  stop.store(true);
  sizes.join();
  EXPECT_GT(during, 0.999) << "the scroll bar while sizes come";

  // The last layout may come after a message sent now (it waits for the
  // sent messages): checked once the form holds still at it.
  ASSERT_TRUE(rig.program().sync());
  waitForFormAt(rig.program().clientSize());
  expectLaidOut();
  double after = -1;
  for (int tries = 0; tries < 10 && (after < 0 || after >= 0.99); ++tries) {
    std::this_thread::sleep_for(300ms);
    after = scrollBarPlainShare(rig.view(0), picture);
  }
  std::printf("the scroll bar's commonest colour: %.3f of it before the sizes, %.3f while they came, %.3f after\n",
              before, during, after);
  EXPECT_GE(after, 0) << "no picture of the screen";
  EXPECT_LT(after, 0.99) << "the scroll bar once the sizes stopped";
  test::runHostShell("rm -f '" + picture + "'", std::chrono::seconds(10));
}

}  // namespace
}  // namespace skarvell::gui
