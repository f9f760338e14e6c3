#pragma once
// A size in character cells: a pane's text area, the size a session is
// started or resized with, a pseudo console's size.

namespace skarvell {

struct CellSize {
  int cols = 0;
  int rows = 0;
  friend bool operator==(const CellSize&, const CellSize&) = default;
};

}  // namespace skarvell
