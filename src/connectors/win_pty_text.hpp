#pragma once
// UTF-16 for the process calls of the pseudo console.
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace skarvell {

// UTF-16 for a call that takes a NUL-terminated text: a NUL inside the text
// cannot be passed on and is an error. Invalid UTF-8 becomes U+FFFD.
Result<std::wstring> utf16ForCall(std::string_view text);

}  // namespace skarvell
