#pragma once
// UTF-8 bookkeeping for a pane's text: keeping it valid as chunks arrive,
// finding where its last code points start, and measuring pieces of it in the
// characters a rich edit view counts (where CR LF is one character).
#include <cstddef>
#include <string>
#include <string_view>

namespace skarvell {

// Appends `text` to `out` as valid UTF-8: every byte that cannot start or
// continue a sequence becomes U+FFFD. A sequence cut off at the end of `text`
// is held in `carry` (at most three bytes) and completed by the next call.
void appendValidUtf8(std::string& out, std::string& carry, std::string_view text);

// Byte offset in valid UTF-8 `text` where its last `count` code points start
// (0 when it holds fewer).
std::size_t lastCodePointsStart(std::string_view text, std::size_t count);

// A prefix of valid UTF-8 `text` that a view counts as about `chars`
// characters (UTF-16 units, CR LF counted once): it ends on a code point and
// never between CR and LF, and holds at least one code point of a non-empty text.
struct ViewPiece {
  std::size_t bytes = 0;
  std::size_t chars = 0;
};
ViewPiece viewPieceOf(std::string_view text, std::size_t chars);

// The same for a suffix of `text` (it never starts between CR and LF or
// inside a code point).
ViewPiece viewPieceFromEnd(std::string_view text, std::size_t chars);

// The characters a view counts for valid UTF-8 `text`.
std::size_t viewCharsOf(std::string_view text);

// The same pieces stretched to whole lines of `text` (lines ending with LF):
// a prefix that ends just after a line end, or is all of `text`; a suffix
// that starts at `text`'s start or just after a line end. A view changed
// only by whole lines never shows one cut.
ViewPiece viewLinesOf(std::string_view text, std::size_t chars);
ViewPiece viewLinesFromEnd(std::string_view text, std::size_t chars);

// Texts may be styled (terminal/style_marks.hpp): a style mark counts as no
// character and no code point, and a line cut into pieces starts each piece
// in the style it was cut in.

// Appends styled `text` from byte `at` (the start of a code point or a
// mark) on, as a line's start: the style in force at `at` first.
void appendStyledFrom(std::string& out, std::string_view text, std::size_t at);

// The first line start in `text` at or after byte `at` (text.size() when
// none follows).
std::size_t lineStartFrom(std::string_view text, std::size_t at);

// No piece of a line a view gets holds more style marks than this: a run
// costs a view about as much as thirty characters (a streamed run under Wine
// takes 15-30 microseconds), so a line that changes colour on every cell
// goes in as pieces that each fit an output message.
inline constexpr std::size_t viewLineMostMarks = 128;

// Appends a line and its CR LF, with a CR LF of its own after every
// `most` code points (or viewLineMostMarks style marks): a view lays a line
// out again on every change to it, at a cost that grows with the square of
// its length, so no line it gets is longer than that.
void appendViewLine(std::string& out, std::string_view line, std::size_t most);

// The same for the start of a line still growing: appends each piece of
// `most` code points (or viewLineMostMarks marks) that more text follows,
// with its CR LF, and returns the bytes of `text` taken (the rest waits for
// the line's end).
std::size_t appendWholeViewLines(std::string& out, std::string_view text, std::size_t most);

}  // namespace skarvell
