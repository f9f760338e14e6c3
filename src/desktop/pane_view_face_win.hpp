#pragma once
// The face a pane view draws its text in. On Windows it is the face the view
// asks for. Under Wine it is a copy of the font that the request resolves to,
// registered for this process alone, without the font's glyph positioning
// table (GPOS): Wine's OpenType mark positioning reads outside its glyph array
// when a run of text that it shapes begins with a combining mark covered by a
// mark-to-ligature or mark-to-mark lookup of the font, and the program dies.
// Any mark of a script other than the letter before it begins such a run
// (`a` then U+064E: Wine shapes the Latin letter and the Arabic mark apart).
// Windows positions those marks correctly, so there nothing is changed.
#include <windows.h>

#include <string>

namespace skarvell {

// The face to draw in for a view whose character format asks for `asked`
// (face, pitch and family, character set). Under Wine the copy is made the
// first time and kept for the life of the process; where it cannot be made
// (the font is not one TrueType or OpenType file, or Wine refuses it) the
// asked face is kept. User-interface thread only.
std::wstring paneViewFace(const LOGFONTW& asked);

}  // namespace skarvell
