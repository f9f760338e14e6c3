#include "panes/pane_labels.hpp"

namespace skarvell {

bool takeLabelNews(PaneLabels& labels, const std::optional<std::string>& deviceTitle, bool bell) {
  if (deviceTitle && *deviceTitle != labels.deviceTitle) {
    labels.deviceTitle = *deviceTitle;
    labels.stale = true;
  }
  if (bell) labels.bellWaiting = true;
  return labels.stale || labels.bellWaiting;
}

BellResponse answerBell(PaneLabels& labels, bool selected, bool windowInFront, OncePerInterval::Clock::time_point now) {
  if (!labels.bellWaiting) return {};
  labels.bellWaiting = false;
  BellResponse response{!selected && !labels.bellMarked, !windowInFront};
  // Nothing to show costs none of the pane's allowance.
  if (!response.mark && !response.flash) return {};
  if (!labels.bells.admit(now)) return {};
  if (response.mark) {
    labels.bellMarked = true;
    labels.stale = true;
  }
  return response;
}

std::string paneTitleLabel(std::string_view title, const PaneLabels& labels) {
  std::string out;
  if (labels.bellMarked) out += bellMark;
  out += title;
  if (!labels.deviceTitle.empty()) {
    out += deviceTitleSeparator;
    out += labels.deviceTitle;
  }
  return out;
}

}  // namespace skarvell
