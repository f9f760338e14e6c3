/*
 * Turns pasted text into the bytes a pane sends and the question shown before sending. cleanPaste
 * comes first, because the other functions take CR as the only line end. pasteForm may then add
 * brackets, and pastePieces cuts the result after each CR; the pieces joined together give back
 * the same text. Nothing here keeps state between calls.
 */
#include "panes/paste_text.hpp"

namespace skarvell {
namespace {

bool droppedByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// U+0080-U+009F in UTF-8: C2 80 to C2 9F.
bool c1At(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// The first `columns` code points of a line, and "..." when it had more.
std::string cutLine(std::string_view line, std::size_t columns) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
    // Cuts only where a code point starts, so no UTF-8 sequence is split: with 60 columns, the
    // 61st start byte ends the text, while exactly 60 points return whole.
    if (points++ == columns) return std::string(line.substr(0, i)) + "\u2026";
  }
  return std::string(line);
}

}  // namespace

std::string cleanPaste(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\r' || c == '\n') {
      out.push_back('\r');
      // Skips the LF of a CR LF pair, which would otherwise add a second CR and so an empty line.
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else if (c1At(utf8, i)) {
      ++i;
    } else if (!droppedByte(c)) {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::size_t pasteLineCount(std::string_view cleaned) {
  std::size_t ends = 0;
  for (char c : cleaned) ends += c == '\r';
  return ends + (!cleaned.empty() && cleaned.back() != '\r');
}

// Brackets must go on after cleaning, since cleanPaste would drop their ESC bytes.
std::string pasteForm(std::string_view cleaned, bool bracketed) {
  if (!bracketed) return std::string(cleaned);
  std::string out;
  out.reserve(pasteStart.size() + cleaned.size() + pasteEnd.size());
  out.append(pasteStart).append(cleaned).append(pasteEnd);
  return out;
}

std::vector<std::string> pastePieces(std::string_view text) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const std::size_t end = text.find('\r');
    const std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
    pieces.emplace_back(text.substr(0, take));
    text.remove_prefix(take);
  }
  // Bracketed "a\rb\r" leaves the closing bracket as a third piece; it joins "b\r", so sendPaced
  // does not wait for an answer to the bracket alone.
  if (pieces.size() > 1 && pieces.back() == pasteEnd) {
    pieces[pieces.size() - 2] += pieces.back();
    pieces.pop_back();
  }
  return pieces;
}

std::string pasteQuestion(std::string_view cleaned, std::size_t panes) {
  // Counted before the loop below consumes the text: 8 lines show 5, then "(and 3 more)".
  const std::size_t lines = pasteLineCount(cleaned);
  std::string text = "Paste " + std::to_string(lines) + " lines ";
  text += panes > 1 ? "to the " + std::to_string(panes) + " panes typing to all?" : std::string("to this pane?");
  text += "\n";
  std::size_t shown = 0;
  while (!cleaned.empty() && shown < pastePreviewLines) {
    const std::size_t end = cleaned.find('\r');
    text += "\n" + cutLine(cleaned.substr(0, end), pastePreviewColumns);
    ++shown;
    cleaned.remove_prefix(end == std::string_view::npos ? cleaned.size() : end + 1);
  }
  if (lines > shown) text += "\n(and " + std::to_string(lines - shown) + " more)";
  return text;
}

}  // namespace skarvell
