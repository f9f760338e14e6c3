// Where the device has its cursor, a pane shows it: a real busybox ash after
// Left, a real vi after G, and nothing once the device hides it. A selection
// the user makes while output arrives stays, and its copy is plain text.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "ash_pane.hpp"
#include "screen_pixels.hpp"
#include "view_looks.hpp"

namespace skarvell::gui {
namespace {

class PaneCursor : public AshPane {
protected:
  // How the view's character `index` reads on the screen: its cell's
  // commonest colour is the cursor's block where the cursor shows.
  std::optional<Legibility> cellAt(std::size_t index) {
    if (folder.empty()) return std::nullopt;
    const auto shot = ScreenPicture::take(folder + "/cell.ppm");
    if (!shot) return std::nullopt;
    // Measured while the view holds long lines (a full-screen program's
    // short ones tell no width), then kept: the face does not change.
    if (cell.width == 0) cell = measuredViewCell(view());
    POINT at = charPosition(view(), index);
    ClientToScreen(view(), &at);
    const RECT r{at.x + 1, at.y + 1, at.x + static_cast<int>(cell.width) - 1, at.y + static_cast<int>(cell.height) - 1};
    return readArea(*shot, r);
  }

  bool cursorOn(std::size_t index) {
    const auto read = cellAt(index);
    return read && closeTo(read->background, defaultText);
  }
  bool plainAt(std::size_t index) {
    const auto read = cellAt(index);
    return read && closeTo(read->background, defaultBack);
  }

  ViewCell cell;

  // Waits until the cursor shows on `index` (the view draws after output).
  bool waitForCursorOn(std::size_t index) {
    return waitUntil([&] { return cursorOn(index); }, 10s);
  }
};

TEST_F(PaneCursor, TheCursorShowsWhereTheShellHasItAfterLeft) {
  rig->type(0, "echo abc");
  ASSERT_TRUE(waitUntil([&] { return endsWith(text(), prompt + "echo abc "); })) << text();
  const std::size_t c = viewIndexOf(text(), "c ");
  // At the end of the line: on the blank after the c.
  EXPECT_TRUE(waitForCursorOn(c + 1)) << text();
  EXPECT_TRUE(plainAt(c));
  press(program(), view(), VK_LEFT);
  EXPECT_TRUE(waitForCursorOn(c)) << text();
  EXPECT_TRUE(plainAt(c + 1));
  EXPECT_TRUE(plainAt(c - 1));
}

TEST_F(PaneCursor, TheCursorFollowsViAndHidesWhenTheDeviceHidesIt) {
  std::string lines;
  for (int n = 1; n <= 6; ++n) lines += "row" + std::to_string(n) + "\n";
  ASSERT_TRUE(test::writeHostFile(folder + "/rows.txt", lines));
  cell = measuredViewCell(view());
  ASSERT_GT(cell.width, 0) << text();
  rig->type(0, "busybox vi rows.txt\r");
  ASSERT_TRUE(waitUntil([&] { return text().find("row6") != std::string::npos; })) << text();
  EXPECT_TRUE(waitForCursorOn(viewIndexOf(text(), "row1"))) << text();
  rig->type(0, "G");
  EXPECT_TRUE(waitForCursorOn(viewIndexOf(text(), "row6"))) << text();
  EXPECT_TRUE(plainAt(viewIndexOf(text(), "row1")));
  rig->type(0, ":q!\r");
  ASSERT_TRUE(waitUntil([&] { return atPrompt(text()); })) << text();

  ASSERT_TRUE(run("printf '\\033[?25l'; echo hidden", "\r\nhidden\r\n"));
  // The cursor's cell after the prompt stays plain, given time to draw.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(plainAt(viewIndexOf(text() + "@", "@"))) << text();
  ASSERT_TRUE(run("printf '\\033[?25h'; echo shown", "\r\nshown\r\n"));
  // Shown again: on the blank after the prompt, the text's last character.
  EXPECT_TRUE(waitForCursorOn(viewIndexOf(text() + "@", "@") - 1)) << text();
}

TEST_F(PaneCursor, ASelectionMadeDuringOutputSurvivesItAndCopiesAsPlainText) {
  ASSERT_TRUE(run("printf '\\033[31mred-word\\033[0m\\n'", "\r\nred-word\r\n"));
  const std::size_t from = viewIndexOf(text(), "red-word\r\n");
  // Output that starts a moment later, and the user's selection (as a mouse
  // drag makes it) of the coloured word meanwhile.
  // Lines as a log's tail brings them, enough to scroll the word's row
  // into the history.
  rig->type(0, "sleep 1; i=0; while [ $i -lt 80 ]; do i=$((i+1)); echo line-$i; sleep 0.01; done\r");
  sendMessage(view(), EM_SETSEL, from, from + 8);
  ASSERT_TRUE(waitUntil([&] { return text().find("\r\nline-80\r\n" + prompt) != std::string::npos; })) << text();
  program().sync();
  // EM_GETSEL answers across processes in its result (views here hold
  // fewer than 65,536 characters).
  const LRESULT packed = sendMessage(view(), EM_GETSEL);
  const std::size_t start = LOWORD(packed), stop = HIWORD(packed);
  // Where the word is now (the view may have dropped older text before it).
  const std::size_t now = viewIndexOf(text(), "red-word\r\n");
  EXPECT_EQ(start, now) << text();
  EXPECT_EQ(stop, now + 8);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  withModifiers(program(), true, [&] {
    sendMessage(view(), WM_KEYDOWN, 'C', 1);
    sendMessage(view(), WM_KEYUP, 'C', 0xC0000001);
  });
  ASSERT_TRUE(OpenClipboard(nullptr));
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  std::wstring copied;
  if (data != nullptr) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      copied = units;
      GlobalUnlock(data);
    }
  }
  const bool rich = IsClipboardFormatAvailable(RegisterClipboardFormatW(L"Rich Text Format")) != 0;
  CloseClipboard();
  EXPECT_EQ(copied, L"red-word");
  EXPECT_FALSE(rich) << "a copy takes plain text only";
}

}  // namespace
}  // namespace skarvell::gui
