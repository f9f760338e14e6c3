#pragma once
// Turns rows leaving the top of the main screen into history lines: a row
// that wrapped waits here until the row that ends its line leaves too, and
// the joined line goes out through TerminalEvents::historyLine, as styled
// text (terminal/style_marks.hpp).
#include <string>

#include "terminal/cell_style.hpp"
#include "terminal/row_text.hpp"
#include "terminal/screen_row.hpp"

namespace skarvell {
class TerminalEvents;
}

namespace skarvell::term {

class HistoryLines {
public:
  explicit HistoryLines(TerminalEvents& events) : events_(events) {}

  // A row leaving the screen (before it is blanked).
  void take(const ScreenRow& row);
  // Forgets a line still waiting for its end (the pane is being emptied).
  void drop() {
    pending_.clear();
    style_ = CellStyle{};
  }
  // Sends the line still waiting for its end on as it is (its end is about
  // to be erased).
  void flush() {
    if (!pending_.empty()) emit();
  }
  // The rows of the line still waiting for its end, joined, as styled text.
  const std::string& pending() const { return pending_; }

  // A line that never ends (a peer sending megabytes without a line break)
  // goes out in pieces of about this size rather than growing forever.
  static constexpr std::size_t kMaxPendingBytes = 1 << 20;

private:
  void emit();

  TerminalEvents& events_;
  std::string pending_;  // the wrapped rows of the line still on its way
  CellStyle style_;      // the style in force at pending_'s end
  MarkCache marks_;
};

}  // namespace skarvell::term
