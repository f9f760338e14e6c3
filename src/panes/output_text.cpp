#include "panes/output_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "terminal/style_marks.hpp"

namespace skarvell {
namespace {

using term::markLead;
using term::markSize;

// Whether a style mark starts at text[i] (one that counts as no character).
bool markAt(std::string_view text, std::size_t i) { return text[i] == markLead && text.size() - i >= markSize; }

// Whether a style mark ends just before text[i].
bool markBefore(std::string_view text, std::size_t i) { return i >= markSize && text[i - markSize] == markLead; }

constexpr std::string_view replacement = "\xef\xbf\xbd";

// Length of the sequence a lead byte starts (0: not a lead byte).
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the `n` bytes at `p` (a lead and its continuations) form a valid
// sequence: no overlong forms, no surrogates, nothing past U+10FFFF. Checks
// only the bytes present, so it also judges a sequence still being completed.
bool validSoFar(const unsigned char* p, std::size_t have) {
  const std::size_t n = sequenceLength(p[0]);
  for (std::size_t i = 1; i < have; ++i)
    if ((p[i] & 0xC0) != 0x80) return false;
  if (have >= 2) {
    if (p[0] == 0xE0 && p[1] < 0xA0) return false;
    if (p[0] == 0xED && p[1] > 0x9F) return false;
    if (p[0] == 0xF0 && p[1] < 0x90) return false;
    if (p[0] == 0xF4 && p[1] > 0x8F) return false;
  }
  return n != 0;
}

// Length of the run of plain ASCII at the start of [p, end), eight bytes at a time.
std::size_t asciiRun(const unsigned char* p, const unsigned char* end) {
  const unsigned char* start = p;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
  return static_cast<std::size_t>(p - start);
}

}  // namespace

void appendValidUtf8(std::string& out, std::string& carry, std::string_view text) {
  if (!carry.empty()) {
    // Complete the held sequence from the new text.
    std::string pending;
    pending.swap(carry);
    const std::size_t n = sequenceLength(static_cast<unsigned char>(pending[0]));
    std::size_t used = 0;
    while (pending.size() < n && used < text.size()) {
      pending.push_back(text[used]);
      if (!validSoFar(reinterpret_cast<const unsigned char*>(pending.data()), pending.size())) {
        pending.pop_back();
        break;
      }
      ++used;
    }
    if (pending.size() == n) {
      out += pending;
    } else if (used == text.size()) {
      carry = std::move(pending);  // the text ran out; still incomplete
      return;
    } else {
      // Cut short by a byte that cannot continue it: each held byte is invalid.
      for (std::size_t i = 0; i < pending.size(); ++i) out += replacement;
    }
    text.remove_prefix(used);
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  out.reserve(out.size() + text.size());
  while (p < end) {
    const std::size_t plain = asciiRun(p, end);
    out.append(reinterpret_cast<const char*>(p), plain);
    p += plain;
    if (p == end) break;
    const std::size_t n = sequenceLength(*p);
    const std::size_t have = static_cast<std::size_t>(end - p) < n ? static_cast<std::size_t>(end - p) : n;
    if (n == 0 || !validSoFar(p, have)) {
      out += replacement;
      ++p;
    } else if (have < n) {
      carry.assign(reinterpret_cast<const char*>(p), have);
      return;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
}

std::size_t lastCodePointsStart(std::string_view text, std::size_t count) {
  std::size_t i = text.size();
  std::size_t seen = 0;
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++seen == count) return i;
  }
  return 0;
}

ViewPiece viewPieceOf(std::string_view text, std::size_t chars) {
  ViewPiece piece;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && (piece.chars < chars || piece.chars == 0)) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\r' && i + 1 < n && text[i + 1] == '\n') {
      i += 2;  // one paragraph mark in the view
      piece.chars += 1;
    } else if (markAt(text, i)) {
      i += markSize;
    } else if (b < 0x80) {
      i += 1;
      piece.chars += 1;
    } else {
      const std::size_t len = sequenceLength(b);
      i += len == 0 ? 1 : len;
      piece.chars += len == 4 ? 2 : 1;  // a surrogate pair beyond U+FFFF
    }
  }
  piece.bytes = i < n ? i : n;
  return piece;
}

ViewPiece viewPieceFromEnd(std::string_view text, std::size_t chars) {
  ViewPiece piece;
  std::size_t i = text.size();
  while (i > 0 && (piece.chars < chars || piece.chars == 0)) {
    const auto b = static_cast<unsigned char>(text[i - 1]);
    if (b == '\n' && i >= 2 && text[i - 2] == '\r') {
      i -= 2;
      piece.chars += 1;
    } else if (markBefore(text, i)) {
      i -= markSize;
    } else if (b < 0x80) {
      i -= 1;
      piece.chars += 1;
    } else {
      // Back to the lead byte (at most three continuation bytes).
      std::size_t back = 1;
      while (back < 4 && back < i && (static_cast<unsigned char>(text[i - back]) & 0xC0) == 0x80) ++back;
      const std::size_t len = sequenceLength(static_cast<unsigned char>(text[i - back]));
      if (len != back) back = 1;  // a stray byte stands for itself
      i -= back;
      piece.chars += back == 4 ? 2 : 1;
    }
  }
  piece.bytes = text.size() - i;
  return piece;
}

std::size_t viewCharsOf(std::string_view text) {
  return viewPieceOf(text, static_cast<std::size_t>(-1)).chars;
}

ViewPiece viewLinesOf(std::string_view text, std::size_t chars) {
  ViewPiece piece = viewPieceOf(text, chars);
  if (piece.bytes == 0 || text[piece.bytes - 1] == '\n') return piece;
  const std::size_t lf = text.find('\n', piece.bytes);
  const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
  piece.chars += viewCharsOf(text.substr(piece.bytes, end - piece.bytes));
  piece.bytes = end;
  return piece;
}

ViewPiece viewLinesFromEnd(std::string_view text, std::size_t chars) {
  ViewPiece piece = viewPieceFromEnd(text, chars);
  const std::size_t from = text.size() - piece.bytes;
  if (from == 0 || text[from - 1] == '\n') return piece;
  const std::size_t lf = text.rfind('\n', from - 1);
  const std::size_t start = lf == std::string_view::npos ? 0 : lf + 1;
  piece.chars += viewCharsOf(text.substr(start, from - start));
  piece.bytes = text.size() - start;
  return piece;
}

std::size_t lineStartFrom(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size() || text[at - 1] == '\n') return std::min(at, text.size());
  const std::size_t lf = text.find('\n', at);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

std::size_t appendWholeViewLines(std::string& out, std::string_view text, std::size_t most) {
  std::size_t from = 0, points = 0;
  // Each piece is a line of its own, and a line starts in the default
  // style: a piece that starts inside a run starts with the run's mark.
  constexpr std::size_t none = std::string_view::npos;
  std::size_t styleMark = none, pieceMark = none, marks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool isMark = markAt(text, i);
    if (isMark || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (points == most || (isMark && marks == viewLineMostMarks)) {
        if (pieceMark != none) out.append(text, pieceMark, markSize);
        out.append(text, from, i - from);
        out += "\r\n";
        from = i;
        pieceMark = isMark ? none : styleMark;
        points = 0;
        marks = 0;
      }
      if (isMark) {
        ++marks;
        styleMark = i;
        i += markSize - 1;
      } else {
        ++points;
      }
    }
  }
  return from;
}

void appendStyledFrom(std::string& out, std::string_view text, std::size_t at) {
  if (at > 0 && at < text.size() && !markAt(text, at)) {
    const term::CellStyle style = term::styleAt(text, at);
    if (!style.isDefault()) term::appendStyleMark(out, style);
  }
  out.append(text.substr(std::min(at, text.size())));
}

void appendViewLine(std::string& out, std::string_view line, std::size_t most) {
  out.reserve(out.size() + line.size() + 2 * (line.size() / most + 1));
  // A line of no more bytes than `most` has no more code points either (nor
  // more marks than viewLineMostMarks).
  const std::size_t taken = line.size() <= most ? 0 : appendWholeViewLines(out, line, most);
  appendStyledFrom(out, line, taken);
  out += "\r\n";
}

}  // namespace skarvell
