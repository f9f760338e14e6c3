#include "terminal/sgr.hpp"

namespace skarvell::term {
namespace {

// A colour component or palette index: the low byte of what came, and an
// empty one as 255, as libvterm reads them.
int component(const VtParser& p, int i) { return p.given(i) ? (p.rawParam(i) & 0xFF) : 0xFF; }

// 38 / 48 at parameter i: sets `color` and returns the first parameter not
// read. Forms: 5;n (an index), 2;r;g;b, with semicolons or colons, and
// 2:cs:r:g:b with a colour space first. A form cut short sets nothing; an
// unknown kind is skipped on its own.
int extendedColor(const VtParser& p, int i, CellColor& color) {
  const int count = p.paramCount();
  if (i + 1 >= count) return count;
  const int kind = p.rawParam(i + 1);
  if (kind == 5) {
    if (i + 2 >= count) return count;
    if (p.given(i + 2)) color = CellColor::index(p.rawParam(i + 2) & 0xFF);
    return i + 3;
  }
  if (kind != 2) return i + 2;
  if (p.colonAfter(i + 1) && p.colonAfter(i + 2) && p.colonAfter(i + 3) && p.colonAfter(i + 4) && i + 5 < count) {
    color = CellColor::rgb(component(p, i + 3), component(p, i + 4), component(p, i + 5));
    return i + 6;
  }
  if (i + 4 >= count) return count;
  color = CellColor::rgb(component(p, i + 2), component(p, i + 3), component(p, i + 4));
  return i + 5;
}

void setFlag(CellStyle& pen, std::uint16_t flag, bool on) {
  pen.flags = static_cast<std::uint16_t>(on ? pen.flags | flag : pen.flags & ~flag);
}

// What a parameter that needs no other (all but 38, 48 and 4 with a
// sub-parameter) does, as masks: each part of the pen is kept where its
// mask says and then set, so applying one takes no branch on its value
// (a coloured listing picks its colours at random).
struct Effect {
  std::uint32_t fgKeep = ~0u;
  std::uint32_t fgSet = 0;
  std::uint32_t bgKeep = ~0u;
  std::uint32_t bgSet = 0;
  std::uint16_t flagsKeep = 0xFFFFu;
  std::uint16_t flagsSet = 0;
};

inline constexpr int kEffects = 108;  // codes from here on do nothing

constexpr Effect effectOf(int v) {
  Effect e;
  auto on = [&](std::uint16_t f) { e.flagsSet = f; };
  auto off = [&](std::uint16_t f) { e.flagsKeep = static_cast<std::uint16_t>(~f); };
  auto fg = [&](std::uint32_t c) { e.fgKeep = 0, e.fgSet = c; };
  auto bg = [&](std::uint32_t c) { e.bgKeep = 0, e.bgSet = c; };
  switch (v) {
    case 0: fg(0), bg(0), e.flagsKeep = 0; break;
    case 1: on(bold); break;
    case 2: on(faint); break;
    case 3: on(italic); break;
    case 4: on(underline); break;
    case 5:
    case 6: on(blink); break;
    case 7: on(reverse); break;
    case 8: on(invisible); break;
    case 9: on(strikethrough); break;
    case 21: on(underline); break;  // double underline
    case 22: off(bold | faint); break;
    case 23: off(italic); break;
    case 24: off(underline); break;
    case 25: off(blink); break;
    case 27: off(reverse); break;
    case 28: off(invisible); break;
    case 29: off(strikethrough); break;
    case 39: fg(0); break;
    case 49: bg(0); break;
    default:
      if (v >= 30 && v <= 37) fg(CellColor::index(v - 30).value);
      if (v >= 40 && v <= 47) bg(CellColor::index(v - 40).value);
      if (v >= 90 && v <= 97) fg(CellColor::index(v - 90 + 8).value);
      if (v >= 100 && v <= 107) bg(CellColor::index(v - 100 + 8).value);
      break;
  }
  return e;
}

struct EffectTable {
  Effect of[kEffects];
  constexpr EffectTable() {
    for (int v = 0; v < kEffects; ++v) of[v] = effectOf(v);
  }
};
constexpr EffectTable kTable;

void applyCode(CellStyle& pen, int v) {
  if (v >= kEffects) return;
  const Effect& e = kTable.of[v];
  pen.fg.value = (pen.fg.value & e.fgKeep) | e.fgSet;
  pen.bg.value = (pen.bg.value & e.bgKeep) | e.bgSet;
  pen.flags = static_cast<std::uint16_t>((pen.flags & e.flagsKeep) | e.flagsSet);
}

}  // namespace

const std::uint8_t* applyPlainSgr(const std::uint8_t* p, const std::uint8_t* end, CellStyle& pen) {
  CellStyle style = pen;
  for (int count = 1; count <= VtParser::kMaxParams; ++count) {
    int v = 0;
    int digits = 0;
    unsigned digit;
    while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) {
      if (++digits > 3) return nullptr;
      v = v * 10 + static_cast<int>(digit);
      ++p;
    }
    if (p == end || v == 38 || v == 48) return nullptr;
    applyCode(style, v);
    if (*p == 'm') {
      pen = style;
      return p + 1;
    }
    if (*p != ';') return nullptr;
    ++p;
  }
  return nullptr;
}

void applySgr(CellStyle& pen, const VtParser& p) {
  const int count = p.paramCount();
  if (count == 0) {
    pen = CellStyle{};
    return;
  }
  for (int i = 0; i < count;) {
    const int v = p.rawParam(i);
    int next = i + 1;
    switch (v) {
      case 4:
        // 4:0 is off; 4:1 .. 4:5 (single, double, curly, ...) all show as
        // an underline.
        setFlag(pen, underline, !(p.colonAfter(i) && p.given(i + 1) && p.rawParam(i + 1) == 0));
        break;
      case 38: next = extendedColor(p, i, pen.fg); break;
      case 48: next = extendedColor(p, i, pen.bg); break;
      default: applyCode(pen, v); break;
    }
    // Sub-parameters nothing above read are skipped with their parameter.
    while (next < count && p.colonAfter(next - 1)) ++next;
    i = next;
  }
}

}  // namespace skarvell::term
