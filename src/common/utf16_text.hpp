#pragma once
// The one UTF-8 <-> UTF-16 conversion of the program, for everything handed to
// or read from the system (window text, paths, command lines, environment,
// system messages). Portable: UTF-16 is held as char16_t, which on Windows has
// the layout of wchar_t (common/wide_text_win.hpp gives the wchar_t forms).
//
// Invalid input never fails and never vanishes: an invalid UTF-8 byte becomes
// one U+FFFD (the rule of decodeUtf8, which the pane view's text follows too),
// and an unpaired surrogate becomes one U+FFFD.
#include <optional>
#include <string>
#include <string_view>

namespace skarvell {

// UTF-16 of UTF-8 text; a NUL is kept.
std::u16string utf16Of(std::string_view text);

// UTF-16 of UTF-8 text for the window system. A text holding a NUL gives
// nothing: the window system reads that as no text.
std::optional<std::u16string> toUtf16(std::string_view text);

// UTF-8 of UTF-16 units.
std::string fromUtf16(std::u16string_view units);

}  // namespace skarvell
