#pragma once
// UTF-8 <-> UTF-16 for the window-system boundary. Portable: UTF-16 is held
// as char16_t, which on Windows has the layout of wchar_t.
#include <optional>
#include <string>
#include <string_view>

namespace skarvell {

// UTF-16 of UTF-8 text (an invalid byte becomes U+FFFD). A text holding a
// NUL gives nothing: the window system reads that as no text.
std::optional<std::u16string> toUtf16(std::string_view text);

// UTF-8 of UTF-16 units (an unpaired surrogate becomes U+FFFD).
std::string fromUtf16(std::u16string_view units);

}  // namespace skarvell
