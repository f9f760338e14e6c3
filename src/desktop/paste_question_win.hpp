#pragma once
// The question before a paste of many lines goes out. User-interface thread.
#include <windows.h>

#include <cstddef>
#include <string_view>

namespace skarvell {

inline constexpr wchar_t pasteQuestionCaption[] = L"Paste";

// Asks in a Yes/No box owned by `owner` whether cleaned text of many lines
// goes to this pane (`panes` 1) or to the `panes` panes typing to all,
// showing its line count and first lines; true for Yes.
bool askToPaste(HWND owner, std::string_view cleaned, std::size_t panes);

}  // namespace skarvell
