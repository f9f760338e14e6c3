#pragma once
#include "common/paths.hpp"
// Path texts for get and put: local paths of this platform, remote paths of
// the server, both split by "/" or "\".
#include <string>
#include <string_view>

namespace skarvell {

// The last element of a path: the text after its last "/" or "\", trailing
// separators and a drive prefix ("C:") ignored. Empty when nothing is left.
std::string lastPathElement(std::string_view path);


}  // namespace skarvell
