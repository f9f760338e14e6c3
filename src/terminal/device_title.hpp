#pragma once
// The title a peer gives its window (OSC 0 or OSC 2), made fit to show in a
// pane's header and tab: whatever bytes the peer sent, the result is short,
// valid UTF-8 and holds no control that could upset a label.
#include <cstddef>
#include <string>
#include <string_view>

namespace skarvell::term {

// Code points a shown title keeps at most.
inline constexpr std::size_t kDeviceTitleMost = 80;

// The OSC's text as UTF-8 (a broken sequence becomes U+FFFD), without C0
// controls, DEL or C1 controls, cut after kDeviceTitleMost code points.
// Empty when nothing is left: the title is cleared.
std::string deviceTitle(std::string_view text);

}  // namespace skarvell::term
