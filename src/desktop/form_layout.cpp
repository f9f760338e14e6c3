#include "desktop/form_layout.hpp"

#include <algorithm>
#include <vector>

#include "panes/pane_grid.hpp"

namespace skarvell {
namespace {

constexpr int smallestWidth = 640, smallestHeight = 480;

// One control of a row: its floor, the width it is given when there is room,
// whether it takes what is left over, and the gap before it (96-DPI figures).
struct Piece {
  int least;
  int wanted;
  bool grows;
  int gapBefore;
};

struct Span {
  int x = 0, width = 0;
};

int rowNeeds(const std::vector<Piece>& row, int dpi, bool atLeast) {
  int total = 0;
  for (const Piece& p : row)
    total += scaledFigure(p.gapBefore, dpi) + scaledFigure(atLeast ? p.least : p.wanted, dpi);
  return total;
}

// Lays a row out from x over `room` pixels: every piece as wanted and the
// rest shared by those that grow; short of that, each gives up width in
// proportion to what it can give (down to its floor). Below the floors the
// pieces keep them and run past the room (the layout never asks that).
std::vector<Span> fitRow(const std::vector<Piece>& row, int x, int room, int dpi) {
  const auto px = [dpi](int figure) { return scaledFigure(figure, dpi); };
  std::vector<int> widths;
  for (const Piece& p : row) widths.push_back(px(p.wanted));
  const int wanted = rowNeeds(row, dpi, false);
  if (room >= wanted) {
    const int growers = static_cast<int>(std::count_if(row.begin(), row.end(), [](const Piece& p) { return p.grows; }));
    int extra = room - wanted;
    for (std::size_t i = 0, seen = 0; i < row.size() && growers > 0; ++i) {
      if (!row[i].grows) continue;
      ++seen;
      const int share = seen == static_cast<std::size_t>(growers) ? extra : (room - wanted) / growers;
      widths[i] += share;
      extra -= share;
    }
  } else {
    long long give = 0;
    for (std::size_t i = 0; i < row.size(); ++i) give += widths[i] - px(row[i].least);
    const long long shrink = std::min<long long>(wanted - room, give);
    // Taken cumulatively, so the parts add up to the whole exactly.
    long long before = 0, taken = 0;
    for (std::size_t i = 0; i < row.size() && give > 0; ++i) {
      before += widths[i] - px(row[i].least);
      const long long upTo = shrink * before / give;
      widths[i] -= static_cast<int>(upTo - taken);
      taken = upTo;
    }
  }
  std::vector<Span> spans;
  for (std::size_t i = 0; i < row.size(); ++i) {
    x += px(row[i].gapBefore);
    spans.push_back({x, widths[i]});
    x += widths[i];
  }
  return spans;
}

// The first form row when everything fits on it; its floors are wider than
// those of two rows, which read better from there on.
const std::vector<Piece> oneRow = {
    {112, 112, false, 0}, {125, 125, true, 11}, {70, 70, false, 8},   {130, 157, false, 8},
    {120, 148, false, 8}, {100, 108, false, 8}, {110, 133, false, 6},
};
const std::vector<Piece> firstOfTwo = {{112, 112, false, 0}, {125, 125, true, 11}, {70, 70, false, 8}};
const std::vector<Piece> secondOfTwo = {
    {100, 157, true, 0}, {100, 148, true, 8}, {90, 108, false, 8}, {96, 133, false, 6}};
const std::vector<Piece> tabRow = {{150, 150, true, 0}, {90, 112, false, 14}, {100, 145, false, 6}};

// 96-DPI figures shared by both layouts.
constexpr int columnX = 17, columnWidth = 213, narrowestColumn = 160;
constexpr int separatorGap = 10;  // column to separator
constexpr int formGap = 12;       // separator to the first field
constexpr int paneGapLeft = 6;    // separator to the tab strip and the panes
constexpr int rightMargin = 15;
constexpr int captionY = 69, captionHeight = 22, captionAbove = 25;
constexpr int fieldY = 94, fieldHeight = 29, buttonY = 91, buttonHeight = 34;
constexpr int secondRowStep = 56;

void place(FormLayout& l, FormControl c, LayoutRect r) { l.controls[static_cast<std::size_t>(c)] = r; }
void place(FormLayout& l, FormCaption c, LayoutRect r) { l.captions[static_cast<std::size_t>(c)] = r; }

// The form's long-standing places, for a client area at least wideLayoutWidth wide.
void wideForm(FormLayout& l, int w, int h, int dpi) {
  const auto px = [dpi](int figure) { return scaledFigure(figure, dpi); };
  const int hostWidth = std::max(w - px(1041), px(125));
  place(l, FormControl::protocol, {px(252), px(fieldY), px(112), px(fieldHeight)});
  place(l, FormControl::host, {px(375), px(fieldY), hostWidth, px(fieldHeight)});
  place(l, FormControl::port, {w - px(665), px(fieldY), px(70), px(fieldHeight)});
  place(l, FormControl::user, {w - px(584), px(fieldY), px(157), px(fieldHeight)});
  place(l, FormControl::password, {w - px(418), px(fieldY), px(148), px(fieldHeight)});
  place(l, FormControl::connect, {w - px(262), px(buttonY), px(108), px(buttonHeight)});
  place(l, FormControl::save, {w - px(148), px(buttonY), px(133), px(buttonHeight)});
  place(l, FormControl::tabStrip, {px(246), px(148), std::max(w - px(538), px(150)), px(31)});
  place(l, FormControl::disconnect, {w - px(278), px(145), px(112), px(32)});
  place(l, FormControl::closeTab, {w - px(160), px(145), px(145), px(32)});
  // The first two captions stand a pixel off their fields, as they always have.
  const LayoutRect& protocol = l.at(FormControl::protocol);
  const LayoutRect& host = l.at(FormControl::host);
  place(l, FormCaption::protocol, {px(251), px(captionY), protocol.right() - px(251), px(captionHeight)});
  place(l, FormCaption::host, {px(376), px(captionY), host.right() - px(376), px(captionHeight)});
  l.paneArea = {px(246), px(190), w - px(261), h - px(243)};
  (void)h;
}

// The rearranged form, for narrower client areas; returns the saved-host
// column's width.
int compactForm(FormLayout& l, int w, int h, int dpi) {
  const auto px = [dpi](int figure) { return scaledFigure(figure, dpi); };
  // Left of the first field and of the tab strip, for a column this wide.
  const auto formLeft = [&](int column) { return px(columnX) + column + px(separatorGap) + px(formGap); };
  const auto paneLeft = [&](int column) { return px(columnX) + column + px(separatorGap) + px(paneGapLeft); };
  const int right = w - px(rightMargin);

  int column = px(columnWidth);
  l.twoRows = right - formLeft(column) < rowNeeds(oneRow, dpi, true);
  if (l.twoRows) {
    // The column gives up what the rows need, down to its own floor.
    const int formNeeds = std::max(rowNeeds(firstOfTwo, dpi, true), rowNeeds(secondOfTwo, dpi, true));
    const int fitsForm = right - formLeft(0) - formNeeds;
    const int fitsTabs = right - paneLeft(0) - rowNeeds(tabRow, dpi, true);
    column = std::clamp(std::min(fitsForm, fitsTabs), px(narrowestColumn), px(columnWidth));
  }
  const int formX = formLeft(column);
  const int shift = l.twoRows ? px(secondRowStep) : 0;
  const auto field = [&](FormControl c, Span s, int rowShift) {
    place(l, c, {s.x, px(fieldY) + rowShift, s.width, px(fieldHeight)});
  };
  const auto button = [&](FormControl c, Span s, int rowShift) {
    place(l, c, {s.x, px(buttonY) + rowShift, s.width, px(buttonHeight)});
  };
  if (!l.twoRows) {
    const auto s = fitRow(oneRow, formX, right - formX, dpi);
    field(FormControl::protocol, s[0], 0);
    field(FormControl::host, s[1], 0);
    field(FormControl::port, s[2], 0);
    field(FormControl::user, s[3], 0);
    field(FormControl::password, s[4], 0);
    button(FormControl::connect, s[5], 0);
    button(FormControl::save, s[6], 0);
  } else {
    const auto first = fitRow(firstOfTwo, formX, right - formX, dpi);
    field(FormControl::protocol, first[0], 0);
    field(FormControl::host, first[1], 0);
    field(FormControl::port, first[2], 0);
    const auto second = fitRow(secondOfTwo, formX, right - formX, dpi);
    field(FormControl::user, second[0], shift);
    field(FormControl::password, second[1], shift);
    button(FormControl::connect, second[2], shift);
    button(FormControl::save, second[3], shift);
  }
  const int tabsX = paneLeft(column);
  const auto tabs = fitRow(tabRow, tabsX, right - tabsX, dpi);
  place(l, FormControl::tabStrip, {tabs[0].x, px(148) + shift, tabs[0].width, px(31)});
  place(l, FormControl::disconnect, {tabs[1].x, px(145) + shift, tabs[1].width, px(32)});
  place(l, FormControl::closeTab, {tabs[2].x, px(145) + shift, tabs[2].width, px(32)});
  for (const auto& [control, caption] : {std::pair{FormControl::protocol, FormCaption::protocol},
                                        std::pair{FormControl::host, FormCaption::host}}) {
    const LayoutRect& f = l.at(control);
    place(l, caption, {f.x, f.y - px(captionAbove), f.width, px(captionHeight)});
  }
  l.paneArea = {tabsX, px(190) + shift, right - tabsX, h - px(53) - (px(190) + shift)};
  return column;
}

}  // namespace

ClientSize smallestClient(int dpi) { return {scaledFigure(smallestWidth, dpi), scaledFigure(smallestHeight, dpi)}; }

int wideLayoutWidth(int dpi) {
  // The host field at its floor, ending where the port field starts.
  return scaledFigure(375, dpi) + scaledFigure(125, dpi) + scaledFigure(665, dpi);
}

FormLayout formLayout(int clientWidth, int clientHeight, int dpi) {
  const auto px = [dpi](int figure) { return scaledFigure(figure, dpi); };
  const ClientSize least = smallestClient(dpi);
  const int w = std::max(clientWidth, least.width);
  const int h = std::max(clientHeight, least.height);
  FormLayout l;
  l.protocolListHeight = px(190);
  int column = px(columnWidth);
  if (w >= wideLayoutWidth(dpi)) {
    wideForm(l, w, h, dpi);
  } else {
    column = compactForm(l, w, h, dpi);
  }
  // Captions over the fields that follow the width take their fields' places.
  for (const auto& [control, caption] : {std::pair{FormControl::port, FormCaption::port},
                                        std::pair{FormControl::user, FormCaption::user},
                                        std::pair{FormControl::password, FormCaption::password}}) {
    const LayoutRect& f = l.at(control);
    place(l, caption, {f.x, f.y - px(captionAbove), f.width, px(captionHeight)});
  }
  {
    // "PORT / BAUD" is wider than its field; it runs on to the next caption
    // or towards the edge.
    LayoutRect& port = l.captions[static_cast<std::size_t>(FormCaption::port)];
    const int end = l.twoRows ? w - px(4) : l.at(FormCaption::user).x - px(3);
    port.width = std::max(port.width, end - port.x);
  }

  // The saved-host column: the count sits between the list and its button.
  const int x = px(columnX);
  place(l, FormCaption::alias, {x, px(captionY), column, px(captionHeight)});
  place(l, FormControl::alias, {x, px(91), column, px(28)});
  place(l, FormCaption::search, {x, px(120), column, px(captionHeight)});
  place(l, FormControl::search, {x, px(142), column, px(28)});
  place(l, FormControl::savedHosts, {x, px(178), column, h - px(308)});
  place(l, FormCaption::savedHostCount, {x, h - px(126), column, px(captionHeight)});
  place(l, FormControl::deleteHost, {x, h - px(101), column, px(33)});

  l.headerBand = {0, 0, w, px(59)};
  l.footerBand = {0, h - px(50), w, px(50)};
  l.separator = {x + column + px(separatorGap), px(69), px(1), l.footerBand.y - px(69)};
  const LayoutRect sessions{w - px(218), h - px(37), px(203), px(captionHeight)};
  place(l, FormCaption::liveSessions, sessions);
  place(l, FormCaption::footer, {x, h - px(37), sessions.x - px(12) - x, px(captionHeight)});

  // The welcome lines, as far below the pane area's top as it has room for.
  const LayoutRect& area = l.paneArea;
  const int top = area.y + std::clamp(area.height - px(130), 0, px(267) - px(190));
  const int left = area.x + px(285) - px(246);
  l.welcome[0] = {left, top, area.right() - left, px(34)};
  for (int i = 1; i < 4; ++i) l.welcome[static_cast<std::size_t>(i)] = {left, top + px(6 + 34 * i), area.right() - left, px(captionHeight)};
  return l;
}

}  // namespace skarvell
