/*
 * Looks for a NUL before converting, so a failure carries an empty string beside its error.
 */
#include "connectors/win_pty_text.hpp"

#include "common/wide_text_win.hpp"

namespace skarvell {

Result<std::wstring> utf16ForCall(std::string_view text) {
  if (text.find('\0') != std::string_view::npos)
    return {{}, Error("invalid argument: the text contains a NUL character")};
  return {widenText(text), {}};
}

}  // namespace skarvell
