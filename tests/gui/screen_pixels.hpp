#pragma once
// What the display shows, read back for GUI tests: the whole screen as
// pixels, the contrast of colours by the WCAG formula, and a control's text
// as the control draws it.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skarvell::gui {

// The screen as the X server holds it, the real windows' pixels as shown.
class ScreenPicture {
public:
  // Takes the picture (through a PPM file at hostPath); nothing on failure.
  static std::optional<ScreenPicture> take(const std::string& hostPath);
  int width() const { return pictureWidth; }
  int height() const { return pictureHeight; }
  // The colour at screen (x, y); black outside the picture.
  COLORREF at(int x, int y) const;

private:
  int pictureWidth = 0;
  int pictureHeight = 0;
  std::vector<std::uint8_t> rgb;
};

// WCAG 2 relative luminance and contrast ratio (1 to 21).
double luminance(COLORREF colour);
double contrastRatio(COLORREF a, COLORREF b);
std::string describeColour(COLORREF colour);

// How a rectangle of the screen reads: its commonest colour (the background),
// the colour of most contrast against it (the text's core), their ratio, and
// how many pixels stand off the background by a ratio of 3 or more (ink).
struct Legibility {
  COLORREF background = 0;
  COLORREF text = 0;
  double contrast = 1;
  int inkPixels = 0;
  double backgroundShare = 0;  // of all pixels
};
Legibility readArea(const ScreenPicture& picture, const RECT& screenArea);

// A window's client area in screen coordinates, shrunk by `inset` on each side.
RECT clientOnScreen(HWND window, int inset = 0);

// The text of a tab item of another process's tab control (TCM_GETITEMW
// through memory of that process).
std::string tabItemText(HWND tabControl, int index);

// A label as a control that reads "&" as a mnemonic mark draws it: "&&"
// shows one "&", an "&" before another character shows nothing (it
// underlines that character), a last "&" shows.
std::string shownLabel(std::string_view label);

}  // namespace skarvell::gui
