/*
 * Turns a cell style into a fixed-size mark inside UTF-8 text and back. appendStyleMark and
 * styleOfMark mirror each other, so the bit layout must change in both together; the other
 * functions find marks by their lead byte to drop them or look up a style.
 */
#include "terminal/style_marks.hpp"

#include <algorithm>
#include <cstdint>

namespace skarvell::term {
namespace {

// The payload packs 66 bits, 6 per byte: the foreground's 26 bits (kind
// and value), the background's 26, then 9 flags; the rest is zero.
std::uint64_t packColor(CellColor c) { return ((c.value >> 24) & 0x3u) << 24 | (c.value & 0xFFFFFFu); }
CellColor unpackColor(std::uint64_t bits) {
  return {static_cast<std::uint32_t>(((bits >> 24) & 0x3u) << 24 | (bits & 0xFFFFFFu))};
}

}  // namespace

void appendStyleMark(std::string& out, const CellStyle& style) {
  // Foreground in bits 0..25, background in 26..51, flags in 52..60, so the last payload byte
  // (shift 60) carries just the ninth flag.
  const std::uint64_t low = packColor(style.fg) | packColor(style.bg) << 26 |
                            static_cast<std::uint64_t>(style.flags & cellFlagMask) << 52;
  char mark[markSize];
  mark[0] = markLead;
  for (std::size_t i = 0; i < markPayload; ++i) {
    const std::uint64_t six = (low >> (6 * i)) & 0x3Fu;
    mark[1 + i] = static_cast<char>(0x80u | six);
  }
  out.append(mark, markSize);
}

CellStyle styleOfMark(const char* mark) {
  std::uint64_t low = 0;
  for (std::size_t i = 0; i < markPayload; ++i) {
    const std::uint64_t six = static_cast<unsigned char>(mark[1 + i]) & 0x3Fu;
    low |= six << (6 * i);
  }
  CellStyle style;
  style.fg = unpackColor(low & 0x3FFFFFFu);
  style.bg = unpackColor((low >> 26) & 0x3FFFFFFu);
  style.flags = static_cast<std::uint16_t>((low >> 52) & cellFlagMask);
  return style;
}

void appendPlainText(std::string& out, std::string_view styled) {
  std::size_t from = 0;
  for (std::size_t at = styled.find(markLead); at != std::string_view::npos; at = styled.find(markLead, from)) {
    out.append(styled.substr(from, at - from));
    // A mark cut short by the text's end is dropped whole: in 20 bytes with a lead at 15, from
    // becomes 20, not 27, which substr would throw on.
    from = std::min(styled.size(), at + markSize);
  }
  out.append(styled.substr(from));
}

std::string plainText(std::string_view styled) {
  std::string out;
  out.reserve(styled.size());
  appendPlainText(out, styled);
  return out;
}

CellStyle styleAt(std::string_view styled, std::size_t at) {
  // substr throws when at is past the end; at equal to the size is fine.
  const std::string_view before = styled.substr(0, at);
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  // Backwards, so the nearest mark wins; right after a line feed the loop never runs.
  for (std::size_t i = before.size(); i-- > from;) {
    if (before[i] == markLead && before.size() - i >= markSize) return styleOfMark(before.data() + i);
  }
  return {};
}

}  // namespace skarvell::term
