#pragma once
// Small text helpers shared by every subsystem. Text is UTF-8 inside the program.
#include <string>
#include <string_view>

namespace skarvell {

// ASCII white space: blank, tab, CR, LF, VT, FF.
bool isSpace(char c);

// Removes ASCII white space from both ends.
std::string_view trimSpace(std::string_view s);

std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);

// True when s contains any of the given bytes.
bool containsAny(std::string_view s, std::string_view bytes);

// A pane status line: CR LF before and after.
std::string framed(std::string_view line);

// UTF-8 <-> code points. An invalid byte decodes as one U+FFFD.
std::u32string decodeUtf8(std::string_view s);
void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(std::u32string_view cps);

}  // namespace skarvell
