#include "terminal/history_lines.hpp"

#include "terminal/row_text.hpp"
#include "terminal/style_marks.hpp"
#include "terminal/style_runs.hpp"
#include "terminal/terminal.hpp"

namespace skarvell::term {

void HistoryLines::take(const ScreenRow& row) {
  const int end = rowShownEnd(row, !row.continues);
  if (row.styles.empty() && style_.isDefault()) {
    appendRowText(row, end, pending_);
  } else {
    // Joined rows follow on in the text: each row's own styles come with
    // it, from where the row before left the style.
    appendStyledRowText(row, end, pending_, style_, marks_);
  }
  if (!row.continues || pending_.size() >= kMaxPendingBytes) emit();
}

void HistoryLines::emit() {
  // Trailing blanks go where they show nothing, and a mark left with no
  // text after it goes with them.
  CellStyle style = style_;
  std::size_t end = pending_.size();
  for (;;) {
    if (!showsOnBlank(style)) {
      while (end > 0 && pending_[end - 1] == ' ') --end;
    }
    if (end < markSize || pending_[end - markSize] != markLead) break;
    end -= markSize;
    style = styleAt(std::string_view(pending_.data(), end), end);
  }
  events_.historyLine(std::string_view(pending_.data(), end));
  pending_.clear();
  style_ = CellStyle{};
}

}  // namespace skarvell::term
