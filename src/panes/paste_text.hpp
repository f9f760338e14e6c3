#pragma once
// What a paste sends, made from the clipboard's text before it leaves the
// window: line ends as Enter, no control characters that could act on the
// far side, the brackets a terminal program asked for, and the few lines a
// question about a paste of many lines shows.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skarvell {

// Pasted UTF-8 as it may go out: every line end (CR LF, a lone CR, a lone
// LF) becomes one CR, the Enter key's byte; tab stays; every other C0
// control, DEL and the C1 controls (U+0080-U+009F) are dropped, ESC with
// them, so pasted text can neither start a sequence nor end a bracket.
std::string cleanPaste(std::string_view utf8);

// The lines of cleaned text: a CR ends a line, and text after the last CR
// is a line of its own. "a", "a\r" are one line; "a\rb", "a\rb\r" two.
std::size_t pasteLineCount(std::string_view cleaned);
inline bool pasteHasManyLines(std::string_view cleaned) { return pasteLineCount(cleaned) > 1; }

// Cleaned text in the form a pane asked for: between ESC [ 200 ~ and
// ESC [ 201 ~ when it asked for bracketed paste (mode 2004), as it is else.
inline constexpr std::string_view pasteStart = "\x1b[200~";
inline constexpr std::string_view pasteEnd = "\x1b[201~";
std::string pasteForm(std::string_view cleaned, bool bracketed);

// A paste's text (in its form) cut for sending a line at a time: each piece
// ends after a CR, but for the last, which holds whatever follows the last
// CR; a closing bracket alone after it goes with the line before.
std::vector<std::string> pastePieces(std::string_view text);

// The question asked before a paste of many lines is sent: its line count,
// where it goes (this pane, or the `panes` panes typing to all) and the
// first lines, each cut short, never the whole paste.
inline constexpr std::size_t pastePreviewLines = 5;
inline constexpr std::size_t pastePreviewColumns = 60;
std::string pasteQuestion(std::string_view cleaned, std::size_t panes);

}  // namespace skarvell
