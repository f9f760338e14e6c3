#pragma once
// UTF-8 <-> UTF-16 at the boundary of the process and file calls.
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

// UTF-16 for a call that takes a NUL-terminated text: a NUL inside the text
// cannot be passed on and is an error. Invalid UTF-8 becomes U+FFFD.
Result<std::wstring> utf16ForCall(std::string_view text);

std::string utf8FromUtf16(std::wstring_view text);

}  // namespace skarvell
