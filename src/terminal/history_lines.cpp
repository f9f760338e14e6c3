/*
 * Gathers row text in pending_, then trims and sends it at a line's end or the size cap.
 */
#include "terminal/history_lines.hpp"

#include "terminal/row_text.hpp"
#include "terminal/terminal.hpp"

namespace skarvell::term {

void HistoryLines::take(const ScreenRow& row) {
  appendRowText(row, rowTextEnd(row, !row.continues), pending_);
  if (!row.continues || pending_.size() >= kMaxPendingBytes) emit();
}

void HistoryLines::emit() {
  std::size_t end = pending_.size();
  while (end > 0 && pending_[end - 1] == ' ') --end;
  // The view points into pending_, so this call must come before the clear.
  events_.historyLine(std::string_view(pending_.data(), end));
  pending_.clear();
}

}  // namespace skarvell::term
