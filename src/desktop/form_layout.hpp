#pragma once
// Where everything of the main window goes for a client area and a display's
// DPI: the form's controls, the captions painted with them, the saved-host
// count, the bands, the welcome lines and the area the panes are tiled in.
// Portable (no window system here), so the rules are tested everywhere.
//
// Every figure is a 96-DPI one scaled by dpi / 96 as the window system's
// MulDiv rounds. A client area wide enough for the whole form in one row
// (wideLayoutWidth) keeps the form's long-standing places, those that follow
// the width keeping their distance from the right edge. Narrower, the form
// rearranges: the fields of the first row shrink to their floors, then the
// user, password and buttons take a second row, and last the saved-host
// column narrows; nothing overlaps and nothing leaves the client area down to
// smallestClient, below which the window is not made (a smaller area is laid
// out as that size, its right and bottom cut off).
#include <array>
#include <cstddef>

namespace skarvell {

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  // Rectangles that only touch do not overlap.
  bool overlaps(const LayoutRect& other) const {
    return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
  }
  bool within(const LayoutRect& outer) const {
    return x >= outer.x && y >= outer.y && right() <= outer.right() && bottom() <= outer.bottom();
  }
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

enum class FormControl : std::size_t {
  protocol,    // the selection field's rectangle (its list drops below it)
  host,
  port,
  user,
  password,
  connect,
  save,
  tabStrip,
  disconnect,
  closeTab,
  alias,
  search,
  savedHosts,
  deleteHost,
};
inline constexpr std::size_t formControlCount = 14;

enum class FormCaption : std::size_t {
  protocol,
  host,
  port,  // drawn in the small font
  user,
  password,
  alias,
  search,
  savedHostCount,  // "N / 500 HOST PROFILES", between the list and its button
  footer,          // the footer's line
  liveSessions,    // "N / 10 LIVE SESSIONS"
};
inline constexpr std::size_t formCaptionCount = 10;

struct FormLayout {
  std::array<LayoutRect, formControlCount> controls{};
  std::array<LayoutRect, formCaptionCount> captions{};
  // "OPEN A NEW CONNECTION" and its three lines, shown while no pane is open.
  std::array<LayoutRect, 4> welcome{};
  LayoutRect headerBand, footerBand;
  LayoutRect separator;  // the line right of the saved-host column
  LayoutRect paneArea;   // the panes' grid fills it
  int protocolListHeight = 0;  // the protocol choice with its list dropped
  bool twoRows = false;        // the user, password and buttons on a row of their own

  const LayoutRect& at(FormControl c) const { return controls[static_cast<std::size_t>(c)]; }
  const LayoutRect& at(FormCaption c) const { return captions[static_cast<std::size_t>(c)]; }
};

struct ClientSize {
  int width = 0, height = 0;
};

// The smallest client area the layout supports at a DPI.
ClientSize smallestClient(int dpi);

// The client width from which the form keeps its wide places, at a DPI.
int wideLayoutWidth(int dpi);

FormLayout formLayout(int clientWidth, int clientHeight, int dpi);

}  // namespace skarvell
