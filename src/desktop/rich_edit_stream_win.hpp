#pragma once
// RTF streamed into a rich edit's selection (EM_STREAMIN SF_RTF |
// SFF_SELECTION): the selection is replaced by the RTF's text in the RTF's
// formats, in one message however many runs it holds.
#include <windows.h>

#include <string_view>

namespace skarvell {

// Replaces the view's selection with `rtf`; false when the control refused it.
bool streamRtfIntoSelection(HWND view, std::string_view rtf);

}  // namespace skarvell
