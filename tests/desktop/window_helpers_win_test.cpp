// The window helpers against real windows of this process.
#include "desktop/window_helpers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace skarvell {
namespace {

class WindowHelpers : public ::testing::Test {
protected:
  // Runs once for the suite, as a class name can be registered only once while it is in use; the
  // window itself is made anew for each test.
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SkarvellHelperTestHost";
    RegisterClassExW(&wc);
    uiFont = createFont(-16, L"Segoe UI", 400);
  }
  void SetUp() override {
    mainWindow = CreateWindowExW(0, L"SkarvellHelperTestHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(mainWindow, nullptr);
  }
  void TearDown() override {
    DestroyWindow(mainWindow);
    mainWindow = nullptr;
  }

  // A control of the host window in the interface font.
  HWND control(const wchar_t* className, std::string_view text, DWORD style, int x, int y, int width,
               int height, int id) {
    return createControl(mainWindow, uiFont.get(), className, text, style, x, y, width, height, id);
  }

  // Static so that SetUpTestSuite, which has no fixture object, can fill it; the tests then share
  // one font.
  static inline GdiFont uiFont;
  HWND mainWindow = nullptr;
};

TEST_F(WindowHelpers, CreateControlMakesAChildWithTheInterfaceFont) {
  HWND edit = control(L"EDIT", "start \xe2\x80\x93 text", ES_AUTOHSCROLL, 10, 20, 120, 29, 102);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetParent(edit), mainWindow);
  EXPECT_EQ(GetDlgCtrlID(edit), 102);
  const LONG style = GetWindowLongW(edit, GWL_STYLE);
  // The call above passed only ES_AUTOHSCROLL, so WS_CHILD and WS_VISIBLE must have been added by
  // createControl.
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), uiFont.get());
  EXPECT_EQ(getText(edit), "start \xe2\x80\x93 text");
  // An unregistered class makes the window creation fail, and the helper hands that back as a null
  // handle.
  EXPECT_EQ(control(L"NoSuchClassHere", "", 0, 0, 0, 10, 10, 1), nullptr);
}

TEST_F(WindowHelpers, SetTextWithNulLeavesNoText) {
  HWND edit = control(L"EDIT", "", 0, 0, 0, 100, 20, 103);
  setText(edit, "before");
  EXPECT_EQ(getText(edit), "before");
  // The explicit length 3 keeps the NUL in the string. The control must end up empty, showing
  // neither the "a" before the NUL nor the earlier "before".
  setText(edit, std::string("a\0b", 3));
  EXPECT_EQ(GetWindowTextLengthW(edit), 0);
  EXPECT_EQ(utf(std::string("\0", 1)).get(), nullptr);
  EXPECT_STREQ(utf("\xc3\xa9").get(), L"\u00e9");
}

TEST_F(WindowHelpers, GetTextCutsAt2047Units) {
  HWND edit = control(L"EDIT", "", ES_AUTOHSCROLL, 0, 0, 100, 20, 104);
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  setText(edit, std::string(3000, 'x'));
  // Proves that the control holds all 3000 characters, so the cut to 2047 below comes from getText
  // and not from the edit control.
  ASSERT_EQ(GetWindowTextLengthW(edit), 3000);
  EXPECT_EQ(getText(edit), std::string(2047, 'x'));
}

TEST_F(WindowHelpers, MoveKeepsFiveByFiveAndSkipsNoWindow) {
  HWND button = control(L"BUTTON", "b", 0, 0, 0, 50, 20, 105);
  // Both a zero width and a negative height are raised to 5, while the position is taken as given.
  move(button, 7, 9, 0, -3);
  RECT r{};
  GetWindowRect(button, &r);
  POINT p{r.left, r.top};
  // GetWindowRect answers in screen coordinates, but a child is placed in its parent's client
  // area, so the corner is converted before comparing.
  ScreenToClient(mainWindow, &p);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 9);
  EXPECT_EQ(r.right - r.left, 5);
  EXPECT_EQ(r.bottom - r.top, 5);
  move(nullptr, 0, 0, 10, 10);  // nothing happens
}

TEST_F(WindowHelpers, AddStrAppendsInOrder) {
  HWND list = control(L"LISTBOX", "", LBS_NOTIFY, 0, 0, 100, 100, 108);
  // The helper returns the list box's own answer, the index of the new item. The list has no
  // LBS_SORT, so "a second" stays at index 1 although it sorts before "first".
  EXPECT_EQ(addStr(list, LB_ADDSTRING, "first"), 0);
  EXPECT_EQ(addStr(list, LB_ADDSTRING, "a second"), 1);
  wchar_t item[32] = {};
  SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"a second");
}

// The pixels of a text drawn the way buttons and tab items draw theirs
// (prefixes read), or taken literally (DT_NOPREFIX).
std::vector<COLORREF> drawnPixels(HFONT font, std::string_view text, UINT prefixes) {
  // DrawTextW clips to this area, so a text has to fit in it for its end to be compared.
  constexpr int width = 2400, height = 40;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC because a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, width, height};
  // A new bitmap's contents are undefined; without the white fill two drawings of the same text
  // could differ in their background.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const WideText units = utf(text);
  // With prefixes 0, "&" is swallowed and underlines the next letter, and "&&" draws one "&";
  // DT_NOPREFIX draws each as it stands.
  DrawTextW(dc, units.get(), static_cast<int>(units.size()), &all, DT_SINGLELINE | DT_LEFT | prefixes);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
  // A bitmap must not be deleted while it is selected into a DC, so the old objects go back first.
  // The font belongs to the caller and is not deleted here.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// A nickname given to a button or a tab item shows exactly as typed: every
// "&" shows, and no letter is underlined.
TEST_F(WindowHelpers, LiteralLabelShowsEveryAmpersand) {
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
  const std::string texts[] = {"R&D <lab> & co", "&", std::string(64, '&'), "&&", "a&", printable, "plain"};
  EXPECT_EQ(literalLabel("R&D <lab> & co"), "R&&D <lab> && co");
  EXPECT_EQ(literalLabel("&&"), "&&&&");
  EXPECT_EQ(literalLabel("plain â¶"), "plain â¶");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The reference picture: the raw text with no prefix handling. The escaped text, drawn with
    // prefixes read, has to match it pixel for pixel.
    const auto literal = drawnPixels(uiFont.get(), text, DT_NOPREFIX);
    EXPECT_EQ(drawnPixels(uiFont.get(), literalLabel(text), 0), literal);
  }
  // The check tells them apart: the nickname as given, prefixes read, is not
  // what the literal text shows.
  EXPECT_NE(drawnPixels(uiFont.get(), "R&D <lab> & co", 0), drawnPixels(uiFont.get(), "R&D <lab> & co", DT_NOPREFIX));
}

}  // namespace
}  // namespace skarvell
