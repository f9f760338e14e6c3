#pragma once
#include <string>
#include <string_view>

namespace skarvell {

// Lower case of a UTF-8 text for case-insensitive searching: ASCII and the
// Latin, Greek and Cyrillic capitals (and the full-width Latin letters) map
// to their small letters; everything else stays. Invalid bytes become U+FFFD.
std::string lowerText(std::string_view s);

}  // namespace skarvell
