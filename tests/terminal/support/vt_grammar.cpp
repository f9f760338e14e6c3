#include "vt_grammar.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "common/text.hpp"
#include "terminal/char_width.hpp"
#include "vterm_oracle.hpp"

namespace skarvell::vtgrammar {

unsigned SeededChoices::next(unsigned bound) {
  state_ += 0x9e3779b97f4a7c15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return bound <= 1 ? 0 : static_cast<unsigned>(z % bound);
}

unsigned ByteChoices::next(unsigned bound) {
  if (bound <= 1) return 0;
  unsigned v = byte();
  if (bound > 256) v = v << 8 | byte();
  return v % bound;
}

std::uint8_t ByteChoices::byte() { return pos_ < size_ ? data_[pos_++] : 0; }

namespace {

// For the reference in place of a sequence it is to skip: still an ESC, which
// ends a UTF-8 character left unfinished before it, as the sequence does in
// ours (oracle::Reference::feed passes over it).
constexpr std::string_view kNothing = "\x1b]7777;nothing\x07";

// One step of UTF-8 decoding as ours decodes (and referenceText() for
// libvterm): the character or broken maximal subpart starting at s[i].
struct Decoded {
  enum Kind { ascii, character, broken, unfinished } kind;
  std::size_t end;  // one past its last byte
  char32_t cp;      // for a character
};

Decoded decodeAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) return {Decoded::ascii, i + 1, b};
  // How many continuation bytes follow the lead, and the range of the
  // first: narrower where overlong forms, surrogates or code points past
  // U+10FFFF would start.
  int need = 0;
  std::uint8_t lo = 0x80, hi = 0xbf;
  char32_t cp = 0;
  if (b >= 0xc2 && b <= 0xdf) {
    need = 1;
    cp = b & 0x1f;
  } else if (b >= 0xe0 && b <= 0xef) {
    need = 2;
    cp = b & 0x0f;
    if (b == 0xe0) lo = 0xa0;
    if (b == 0xed) hi = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xf0) lo = 0x90;
    if (b == 0xf4) hi = 0x8f;
  }
  std::size_t j = i + 1;
  int got = 0;
  while (got < need && j < s.size()) {
    const auto c = static_cast<std::uint8_t>(s[j]);
    if (c < lo || c > hi) break;
    cp = cp << 6 | (c & 0x3f);
    lo = 0x80;
    hi = 0xbf;
    ++j;
    ++got;
  }
  if (need > 0 && got == need) return {Decoded::character, j, cp};
  if (need == 0 || j < s.size()) return {Decoded::broken, j, 0};
  return {Decoded::unfinished, j, 0};  // cut short by the end: the rest may follow
}

// Whether noise may hold the character as it is (see narrowOnly()). C1
// controls may: ours ignores them and referenceText() leaves them out.
bool mayStay(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9f) || (term::charWidth(cp) == 1 && oracle::referenceWidth(cp) == 1);
}

void both(Input& in, std::string_view bytes) {
  in.ours += bytes;
  in.oracle += bytes;
}

// A CSI parameter aimed at the interesting values: missing, zero, one, near
// the screen's size, and huge (past 32 bits too: referenceText() caps those
// for libvterm, whose arithmetic would overflow).
std::string param(Choices& ch, int cols, int rows) {
  switch (ch.next(9)) {
    case 7: return ch.next(2) ? "4294967297" : "123456789012345678901234567890";
    case 0: return "";
    case 1: return "0";
    case 2: return "1";
    case 3: return std::to_string(1 + ch.next(4));
    case 4: return std::to_string(cols - 1 + static_cast<int>(ch.next(4)));
    case 5: return std::to_string(rows - 1 + static_cast<int>(ch.next(4)));
    case 6: return ch.next(2) ? "99999999" : "65536";
    default: return std::to_string(ch.next(static_cast<unsigned>(cols > rows ? cols : rows) + 3));
  }
}

// A parameter's value, capped as referenceText() caps it.
long long number(const std::string& digits) { return digits.size() > 8 ? 99999999 : std::stoll(digits); }

// Characters one cell wide in both Unicode 15 and libvterm 0.1.4's tables.
constexpr std::array<char32_t, 10> narrow = {0xe9, 0xdf, 0x3a9, 0x416, 0x5d0, 0x2500, 0x2588, 0x20ac, 0xfc, 0x1e9e};
// Wide in both: CJK ideographs, Hangul, kana, full-width forms, an emoji that
// libvterm's table already knows as wide.
constexpr std::array<char32_t, 8> wide = {0x4e00, 0x754c, 0x9f8d, 0xac00, 0xd55c, 0x3042, 0xff21, 0x1f600};
// Combining marks (zero width) in both.
constexpr std::array<char32_t, 6> marks = {0x301, 0x300, 0x308, 0x332, 0x20d7, 0x5b4};

// Byte sequences that are not UTF-8. Each is followed by an ASCII letter so
// the decoder must resynchronise.
constexpr std::array<std::string_view, 9> invalidUtf8 = {
    "\x80",          // a lone continuation byte
    "\xbf\xbf",      // two of them
    "\xc3",          // a lead byte cut short by ASCII
    "\xe4\xb8",      // a three-byte lead cut short
    "\xff",          // never valid
    "\xfe",          // never valid
    "\xc0\x80",      // overlong NUL
    "\xe0\x80\xaf",  // overlong '/'
    "\xed\xa0\x80",  // a UTF-16 surrogate
};

// One SGR parameter with its arguments, for ours and for the reference.
struct SgrItem {
  std::string ours;
  std::string oracle;
  bool notForReference = false;  // left out of the reference's list
};

SgrItem same(std::string s) { return {s, s}; }

// libvterm 0.1.4 keeps no conceal: it is given a font in its place (see
// kConcealFont), which it keeps with each cell as ours keeps conceal.
SgrItem attributeCode(Choices& ch) {
  static constexpr std::array<std::string_view, 20> codes = {"0",  "1",  "2",  "3",  "4",  "5",  "6",
                                                             "7",  "8",  "9",  "21", "22", "23", "24",
                                                             "25", "26", "27", "28", "29", ""};
  const std::string_view c = codes[ch.next(codes.size())];
  if (c == "8") return {"8", std::string(kConcealOn)};
  if (c == "28") return {"28", std::string(kConcealOff)};
  return same(std::string(c));
}

std::string byteValue(Choices& ch) { return std::to_string(ch.next(256)); }

SgrItem colourItem(Choices& ch) {
  const std::string fgbg = ch.next(2) ? "38" : "48";
  switch (ch.next(7)) {
    case 0: return same(std::to_string((ch.next(2) ? 30 : 40) + ch.next(8)));
    case 1: return same(std::to_string((ch.next(2) ? 90 : 100) + ch.next(8)));
    case 2: return same(ch.next(2) ? "39" : "49");
    case 3: return same(fgbg + ";5;" + byteValue(ch));
    case 4: return same(fgbg + ";2;" + byteValue(ch) + ";" + byteValue(ch) + ";" + byteValue(ch));
    case 5: {
      // The colon forms: with the colour space (empty) as ITU T.416 has it,
      // and without, as many programs send it. libvterm 0.1.4 reads the
      // empty colour space as the red.
      const std::string r = byteValue(ch), g = byteValue(ch), b = byteValue(ch);
      if (ch.next(2)) return {fgbg + ":2::" + r + ":" + g + ":" + b, fgbg + ":2:" + r + ":" + g + ":" + b};
      return same(fgbg + ":2:" + r + ":" + g + ":" + b);
    }
    default: return same(fgbg + ":5:" + byteValue(ch));
  }
}

// A parameter that is not what it should be: at the end of a list only, as
// in the middle one would take the next for its missing arguments.
SgrItem malformedItem(Choices& ch) {
  static constexpr std::array<std::string_view, 18> items = {
      "38;5",         "48;5",        "38;5;256",  "48;5;300",  "38;5;65535", "38;2",
      "48;2;1",       "38;2;1;2",    "38;2;300;1;2", "48;2;1;2;256", "38",  "48",
      "38;3;1;2;3",   "38:2:0:1:2:3", "1:2",     "4:",        "31:1",       "38:5"};
  const std::string_view item = items[ch.next(items.size())];
  // Four colons after 2 are the form with a colour space to ours, as in
  // xterm; libvterm 0.1.4 takes the colour space for the red.
  if (item == "38:2:0:1:2:3") return {std::string(item), "38:2:1:2:3"};
  // A 38 or 48 with nothing after it sets nothing in ours, as in xterm;
  // libvterm 0.1.4 reads the colour from the parameters of a sequence
  // before, left in its buffer, so it is not given one.
  if (item == "38" || item == "48") return {std::string(item), {}, true};
  return same(std::string(item));
}

// The number of parameters and sub-parameters an item takes.
unsigned argCount(std::string_view item) {
  return 1 + static_cast<unsigned>(std::count_if(item.begin(), item.end(), [](char c) { return c == ';' || c == ':'; }));
}

// SGR in its forms: single codes, colours of every kind, lists of them, and
// some malformed ones at a list's end. Lists stay within 16 parameters and
// sub-parameters: ours reads no more (and drops the rest), libvterm 0.1.4
// overruns its buffer past them.
void sgr(Choices& ch, Input& in) {
  const unsigned wanted = ch.next(4) == 0 ? ch.next(12) : ch.next(5);
  std::vector<SgrItem> items;
  unsigned args = 0;
  for (unsigned i = 0; i < wanted; ++i) {
    SgrItem item = ch.next(2) ? attributeCode(ch) : colourItem(ch);
    if (args + argCount(item.ours) > 16) break;
    args += argCount(item.ours);
    items.push_back(std::move(item));
  }
  if (ch.next(5) == 0) {
    SgrItem item = malformedItem(ch);
    if (args + argCount(item.ours) <= 16) items.push_back(std::move(item));
  }
  std::string ours = "\x1b[", oracle = "\x1b[";
  std::size_t given = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ours += (i ? ";" : "") + items[i].ours;
    if (items[i].notForReference) continue;
    oracle += (given++ ? ";" : "") + items[i].oracle;
  }
  in.ours += ours + "m";
  // A list left empty would be SGR 0 to the reference.
  in.oracle += given == 0 && !items.empty() ? std::string(kNothing) : oracle + "m";
}

// A rendition with a background set, often with other attributes, for the
// blanks that erasing and editing make.
void backgroundSgr(Choices& ch, Input& in) {
  std::string bg;
  switch (ch.next(3)) {
    case 0: bg = std::to_string(40 + ch.next(8)); break;
    case 1: bg = "48;5;" + byteValue(ch); break;
    default: bg = "48;2;" + byteValue(ch) + ";" + byteValue(ch) + ";" + byteValue(ch); break;
  }
  static constexpr std::array<std::string_view, 6> extras = {"", "1", "4", "7", "31", "38;5;200"};
  const std::string_view extra = extras[ch.next(extras.size())];
  in.ours += "\x1b[" + bg + (extra.empty() ? "" : ";") + std::string(extra) + "m";
  in.oracle += "\x1b[" + bg + (extra.empty() ? "" : ";") + std::string(extra) + "m";
}

// OSC, DCS, APC, PM and SOS strings, ended by BEL or ST. libvterm 0.1.4 only
// knows OSC and DCS and prints the body of the others; our terminal swallows
// them as a VT500 parser does, so the reference is given nothing for those.
void controlString(Choices& ch, Input& in) {
  static constexpr std::array<std::string_view, 5> starts = {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX"};
  const unsigned kind = ch.next(starts.size());
  std::string s(starts[kind]);
  if (kind == 0) s += std::to_string(ch.next(3) == 0 ? 8 : ch.next(3)) + ";";
  // Now and then an OSC longer than the part a terminal keeps of it (a
  // title needs only its start).
  unsigned len = ch.next(20);
  if (kind == 0 && len == 19) len = 1300;
  for (unsigned i = 0; i < len; ++i) s += static_cast<char>(' ' + ch.next(95));
  // BEL ends only OSC in a VT500 parser; the others end with ST.
  s += kind == 0 && ch.next(2) ? "\x07" : "\x1b\\";
  in.ours += s;
  // A DCS whose body starts with $q is DECRQSS: ours honours no DCS and so
  // answers none; libvterm 0.1.4 answers the settings it knows and crashes
  // on the others (a null string printed), so it is given nothing.
  const bool decrqss = kind == 1 && s.compare(2, 2, "$q") == 0;
  in.oracle += kind <= 1 && !decrqss ? s : std::string(kNothing);
}

// Noise keeps its broken UTF-8 and controls, but any character it happens
// to spell that is not one column wide in both terminals becomes U+FFFD:
// libvterm's width table is older than ours, it drops marks that come after a
// cursor movement, and wide characters at the last column part the cursors
// (see text()). Where the tables differ on purpose: the prepended
// concatenation marks (U+0600 and the like) take a column of their own in
// ours, as the Unicode data makes them visible and glibc's wcwidth counts
// them; libvterm 0.1.4 makes them combining marks.
std::string narrowOnly(std::string_view raw) {
  std::string out;
  std::size_t i = 0;
  while (i < raw.size()) {
    const Decoded d = decodeAt(raw, i);
    if (d.kind != Decoded::character || mayStay(d.cp)) out.append(raw.substr(i, d.end - i));
    else out += "\xef\xbf\xbd";
    i = d.end;
  }
  return out;
}

// A character whose bytes two or more tokens spell together (noise ending in
// a lead byte, the next noise or broken UTF-8 going on with continuation
// bytes) passed no token's own check: the joined stream is judged as
// narrowOnly() judges noise, and such a character that is not one column
// wide in both terminals becomes U+FFFD in both inputs. A narrow one stays,
// so ours still decodes characters cut between tokens.
void judgeJoins(std::vector<Input>& tokens) {
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const std::string& own = tokens[t].ours;
    std::size_t at = 0;
    Decoded d{Decoded::ascii, 0, 0};
    while (at < own.size() && (d = decodeAt(own, at)).kind != Decoded::unfinished) at = d.end;
    if (at == own.size()) continue;
    // The token ends in the first bytes of a character: those after may
    // finish it.
    std::string bytes = own.substr(at);
    std::size_t last = t;
    while (d.kind == Decoded::unfinished && last + 1 < tokens.size()) {
      bytes += tokens[++last].ours;
      d = decodeAt(bytes, 0);
    }
    if (d.kind != Decoded::character || mayStay(d.cp)) continue;
    // Only noise and broken UTF-8 end in a lead byte or start with a
    // continuation byte, and they give both sides those bytes alike.
    std::size_t left = d.end;
    for (std::size_t k = t; left > 0; ++k) {
      Input& token = tokens[k];
      const std::size_t from = k == t ? at : 0;
      const std::size_t n = std::min(left, token.ours.size() - from);
      const std::size_t inOracle = k == t ? token.oracle.size() - n : 0;
      if (token.oracle.compare(inOracle, n, token.ours, from, n) != 0) {
        std::fprintf(stderr, "vtgrammar: a character spelled across tokens reaches the reference otherwise\n");
        std::abort();
      }
      const std::string_view instead = k == t ? "\xef\xbf\xbd" : "";
      token.ours.replace(from, n, instead);
      token.oracle.replace(inOracle, n, instead);
      left -= n;
    }
  }
}

}  // namespace

std::string Generator::csi(std::string_view final, unsigned params) {
  std::string s = "\x1b[";
  for (unsigned i = 0; i < params; ++i) s += (i ? ";" : "") + param(ch_, cols_, rows_);
  return s + std::string(final);
}

Input Generator::token() {
  Input in;
  // Noise is kind 24, the kinds after it came later: the fuzzer's inputs
  // and the cases below the test's keep their meaning.
  unsigned kind = ch_.next(noise_ ? 29 : 28);
  if (!noise_ && kind >= 24) ++kind;
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3: {
      int len;
      switch (ch_.next(4)) {
        case 0: len = 1 + static_cast<int>(ch_.next(4)); break;
        case 1: len = 1 + static_cast<int>(ch_.next(16)); break;
        case 2: len = cols_ - 1 + static_cast<int>(ch_.next(3)); break;             // to the edge
        default: len = 1 + static_cast<int>(ch_.next(static_cast<unsigned>(cols_) * 2 + 1)); break;  // wraps
      }
      text(in, len, cols_ >= 2 && autowrap_);
      break;
    }
    case 4: {
      static constexpr std::array<std::string_view, 10> controls = {"\r", "\n", "\b", "\t", "\r\n",
                                                                     "\x0b", "\x0c", "\x07", "\r\n", "\n"};
      const std::string_view c = controls[ch_.next(controls.size())];
      // CR, BS and the line feeds end a pending wrap in ours, as in a VT;
      // libvterm keeps it where the cursor does not move (a line feed that
      // scrolls, CR or BS in the first column).
      in.ours += c;
      in.oracle += std::string(c) + (c == "\t" || c == "\x07" ? "" : std::string(kEndPendingWrap));
      break;
    }
    case 5: {
      static constexpr std::array<std::string_view, 5> tabs = {"\x1bH", "\x1b[g", "\x1b[0g", "\x1b[3g", "\t\t"};
      both(in, tabs[ch_.next(tabs.size())]);
      break;
    }
    case 6:
    case 7: {
      static constexpr std::array<std::string_view, 5> moves = {"C", "D", "G", "`", "d"};
      if (ch_.next(2)) verticalMove(in);
      else both(in, csi(moves[ch_.next(moves.size())], 1));
      break;
    }
    case 8: both(in, csi(ch_.next(2) ? "H" : "f", ch_.next(3))); break;
    case 9: erase(in); break;
    case 10: {
      // Whole-screen erases empty the pane's history too, which the screens
      // do not show. (ED 3 is among the hand-written cases.)
      if (ch_.next(6)) {
        in.ours += "\x1b[2J";
        in.oracle += "\x1b[2J" + std::string(kEndPendingWrap);
      } else {
        // RIS: ours forgets the saved cursor, libvterm keeps it, so nothing
        // restores it until the next save. libvterm leaves the alternate
        // screen without telling (no callback): the reference leaves first.
        in.ours += "\x1b" "c";
        // libvterm 0.1.4 also keeps showing the screen reversed after RIS
        // (xterm and ours turn DECSCNM off): it is turned off first.
        // Ours blanks the alternate screen in the default rendition.
        in.oracle += std::string(alt_ ? "\x1b[?1047l" : "") + "\x1b[?5l\x1b" "c" + std::string(kDirective) +
                     "alt-forget\x07";
        in.stateful = true;
        alt_ = false;
        autowrap_ = true;
        top_ = 0;
        bottom_ = rows_ - 1;
        regionChangedSinceSave_ = true;
        origin_ = false;
        visible_ = true;
        lastSave_ = -2;
        g0Graphics_ = g1Graphics_ = shifted_ = false;
      }
      break;
    }
    case 11:
    case 12: edit(in); break;
    case 13: lineMove(in); break;
    case 14: scrollRegion(in); break;
    case 15:
      if (ch_.next(2)) cursorSave(in);
      else cursorRestore(in);
      break;
    case 16:
    case 17: mode(in); break;
    case 18: sgr(ch_, in); break;
    case 19: controlString(ch_, in); break;
    case 20:
      printable(in, invalidUtf8[ch_.next(invalidUtf8.size())]);
      printable(in, "z");
      break;
    case 21: {
      static constexpr std::array<std::string_view, 2> queries = {"\x1b[6n", "\x1b[5n"};
      both(in, queries[ch_.next(queries.size())]);
      break;
    }
    case 22:
      // Text right up to the last column, then what may follow a pending wrap.
      both(in, "\x1b[" + std::to_string(1 + ch_.next(static_cast<unsigned>(rows_))) + ";" + std::to_string(cols_) + "H");
      text(in, 1 + static_cast<int>(ch_.next(3)), cols_ >= 2 && autowrap_);
      break;
    case 23: {
      // Sequences ours ignores but must parse past. DA2 goes unanswered by
      // ours, which libvterm answers.
      static constexpr std::array<std::string_view, 4> ignored = {"\x1b[?1000h", "\x1b[ q", "\x1b=", "\x1b>"};
      if (ch_.next(3)) {
        both(in, ignored[ch_.next(ignored.size())]);
      } else {
        in.ours += "\x1b[>c";
        in.oracle += kNothing;
      }
      break;
    }
    case 25:
      // What the blanks that erasing and editing make take.
      backgroundSgr(ch_, in);
      switch (ch_.next(3)) {
        case 0: erase(in); break;
        case 1: edit(in); break;
        default: lineMove(in); break;
      }
      break;
    case 26: charsets(in); break;
    case 27: alignment(in); break;
    case 28: sgr(ch_, in); break;
    default: {
      // Noise, but no ESC: escape sequences come from the tokens above,
      // where the reference is given its equivalent of our departures.
      std::string raw;
      for (unsigned n = 1 + ch_.next(16); n > 0; --n) {
        const std::uint8_t b = ch_.byte();
        raw += static_cast<char>(b == 0x1b ? 0x9b : b);
      }
      // Its CR, BS and line feeds end a pending wrap in ours, as the tokens'
      // do (see above).
      raw = narrowOnly(raw);
      in.ours += raw;
      for (char c : raw) {
        in.oracle += shownByReference(c);
        if (c == '\r' || c == '\n' || c == '\b' || c == '\x0b' || c == '\x0c') in.oracle += kEndPendingWrap;
        // SO and SI in noise switch the character set as the tokens' do.
        if (c == '\x0e' || c == '\x0f') in.stateful = true;
      }
      break;
    }
  }
  return in;
}

void Generator::erase(Input& in) {
  // Erasing ends a pending wrap in ours, as in xterm; libvterm keeps it.
  static constexpr std::array<std::string_view, 7> erases = {"\x1b[K", "\x1b[0K", "\x1b[1K", "\x1b[2K",
                                                              "\x1b[J", "\x1b[0J", "\x1b[1J"};
  const std::string_view e = erases[ch_.next(erases.size())];
  in.ours += e;
  in.oracle += std::string(e) + std::string(kEndPendingWrap);
}

void Generator::edit(Input& in) {
  static constexpr std::array<std::string_view, 7> edits = {"@", "P", "X", "L", "M", "S", "T"};
  const unsigned e = ch_.next(edits.size());
  const std::string s = csi(edits[e], 1);
  if (e < 2 && !origin_) {
    // ICH and DCH work on any row in ours, as in xterm; libvterm 0.1.4
    // ignores them outside the scroll region, so the reference is told
    // where the region is. They end a pending wrap in ours.
    in.ours += s;
    in.oracle += std::string(kDirective) + "cells;" + referenceText(s).substr(2) + ";" + std::to_string(top_) + ";" +
                 std::to_string(bottom_) + "\x07" + std::string(kEndPendingWrap);
  } else if (e < 3) {
    // ECH (and under origin mode, where the cursor stays inside the
    // region, ICH and DCH) end a pending wrap in ours, as in xterm.
    in.ours += s;
    in.oracle += s + std::string(kEndPendingWrap);
  } else if (e < 5) {
    // IL and DL put the cursor in the first column in ours, as a VT102
    // and xterm do; libvterm 0.1.4 leaves it. A CR after them makes the
    // column the same either way.
    in.ours += s + "\r";
    in.oracle += s + "\r" + std::string(kEndPendingWrap);
  } else {
    both(in, s);
  }
}

void Generator::lineMove(Input& in) {
  // IND, RI and NEL end a pending wrap in ours, like a line feed.
  static constexpr std::array<std::string_view, 3> lines = {"\x1b" "D", "\x1bM", "\x1b" "E"};
  const std::string_view l = lines[ch_.next(lines.size())];
  in.ours += l;
  in.oracle += std::string(l) + std::string(kEndPendingWrap);
}

void Generator::charsets(Input& in) {
  // A designation or shift, then the characters the DEC special graphics
  // set replaces (and a few it does not).
  static constexpr std::array<std::string_view, 6> changes = {"\x1b(0", "\x1b(B", "\x1b)0", "\x1b)B", "\x0e", "\x0f"};
  const unsigned c = ch_.next(changes.size());
  both(in, changes[c]);
  if (c < 2) g0Graphics_ = c == 0;
  else if (c < 4) g1Graphics_ = c == 2;
  else shifted_ = c == 4;
  in.stateful = true;
  std::string text;
  for (unsigned n = 1 + ch_.next(8); n > 0; --n)
    text += static_cast<char>(ch_.next(5) ? 0x5f + ch_.next(0x20) : ' ' + ch_.next(0x3f));
  printable(in, text);
}

void Generator::alignment(Input& in) {
  // DECALN, or the screen-wide reverse mode.
  in.stateful = true;
  if (ch_.next(3) == 0) {
    in.ours += "\x1b#8";
    in.oracle += std::string(kDirective) + "decaln\x07" + std::string(kEndPendingWrap);
    top_ = 0;
    bottom_ = rows_ - 1;
    regionChangedSinceSave_ = true;
  } else {
    both(in, ch_.next(2) ? "\x1b[?5h" : "\x1b[?5l");
  }
}

void Generator::text(Input& in, int length, bool wideOk) {
  const bool unicode = ch_.next(3) == 0;
  std::string out;
  for (int i = 0; i < length; ++i) {
    if (!unicode || ch_.next(3) == 0) {
      out += static_cast<char>(' ' + ch_.next(95));
      continue;
    }
    // libvterm 0.1.4 crashes on a wide character in a one-column screen,
    // and wraps one that does not fit in the last column even without
    // autowrap (ours puts it in the last two columns, see the departures),
    // so wide ones come only where two columns exist and autowrap is on.
    const bool wideLast = ch_.next(4) == 0 && wideOk;
    appendUtf8(out, wideLast ? wide[ch_.next(wide.size())] : narrow[ch_.next(narrow.size())]);
    // Marks only right after a base character in the same run: libvterm
    // drops a mark that comes after the cursor moved, which is no matter to
    // compare the screens on.
    for (unsigned m = ch_.next(4) == 0 ? 1 + ch_.next(2) : 0; m > 0; --m)
      appendUtf8(out, marks[ch_.next(marks.size())]);
    // After a wide character that fills the last two columns libvterm 0.1.4
    // keeps the cursor on its left half, ours in the last column (as
    // xterm): anything that starts from the cursor's column would part them.
    // A narrow character after it wraps alike in both.
    if (wideLast && i + 1 == length) out += static_cast<char>('a' + ch_.next(26));
  }
  printable(in, out);
}

void Generator::cursorSave(Input& in) {
  in.stateful = true;
  // Saved away from a pending wrap: ours saves and restores that state, as
  // xterm does; libvterm does not.
  both(in, "\x1b[" + std::to_string(1 + ch_.next(static_cast<unsigned>(cols_))) + "G");
  if (ch_.next(2)) {
    both(in, "\x1b" "7");
  } else {
    // libvterm 0.1.4 takes CSI s for DECSLRM even without DECLRMM.
    in.ours += "\x1b[s";
    in.oracle += "\x1b" "7";
  }
  lastSave_ = alt_ ? 1 : 0;
  saveCharsets();
  originChangedSinceSave_ = false;
  regionChangedSinceSave_ = false;
}

void Generator::cursorRestore(Input& in) {
  // Ours keeps a saved cursor for each screen and restores origin mode with
  // it, as xterm does; libvterm keeps one for both and leaves origin mode.
  // A restore comes only where the two agree.
  in.stateful = true;
  // Nor after the margins moved under origin mode: the restored cursor may
  // then lie outside them, where ours leaves it and libvterm puts it back
  // inside on its next movement.
  const bool agree = ((lastSave_ == (alt_ ? 1 : 0) && !originChangedSinceSave_) || (lastSave_ == -1 && !origin_)) &&
                     !(origin_ && regionChangedSinceSave_);
  if (!agree) {
    cursorSave(in);
    return;
  }
  if (ch_.next(2)) {
    both(in, "\x1b" "8");
  } else {
    // libvterm 0.1.4 has no SCORC; DECRC restores the same.
    in.ours += "\x1b[u";
    in.oracle += "\x1b" "8";
  }
  // With nothing saved ours restores the default rendition, as xterm does;
  // libvterm 0.1.4 restores a pen it never set, black on black.
  if (lastSave_ == -1) in.oracle += "\x1b[m";
  // Ours restores the pending wrap saved with the cursor: none, as saves are
  // made away from one. libvterm keeps a pending wrap it is in.
  in.oracle += keepVisibility() + restoredCharsets() + std::string(kEndPendingWrap);
}

void Generator::printable(Input& in, std::string_view text) {
  in.ours += text;
  for (char c : text) in.oracle += shownByReference(c);
}

std::string Generator::shownByReference(char c) {
  // Where the two line-drawing sets part: ours stores 0x5F as a blank, as
  // xterm does (libvterm 0.1.4 leaves the underscore), and y and z as
  // U+2264 and U+2265, the signs xterm and the VT100's own glyphs show
  // (libvterm has the slanted U+2A7D and U+2A7E). libvterm maps only ASCII
  // through the set in use, so it is given the characters themselves.
  if (c == '\x0e' || c == '\x0f') shifted_ = c == '\x0e';
  const auto b = static_cast<std::uint8_t>(c);
  const bool afterUtf8 = afterUtf8_;
  afterUtf8_ = b >= 0x80;
  if (!(shifted_ ? g1Graphics_ : g0Graphics_) || b < 0x20 || b >= 0x7f) return std::string(1, c);
  // libvterm 0.1.4 reads ASCII that follows a UTF-8 character in the same
  // run of text as UTF-8 too, past the set in use, till a control ends the
  // run; ours (as xterm) maps every ASCII byte through the set. A NUL, which
  // libvterm ignores, ends the run for it.
  std::string out = afterUtf8 ? std::string(1, '\0') : std::string();
  switch (c) {
    case '_': return out + " ";
    case 'y': afterUtf8_ = true; return out + "\u2264";
    case 'z': afterUtf8_ = true; return out + "\u2265";
    default: return out + c;
  }
}

void Generator::saveCharsets() {
  savedG0Graphics_ = g0Graphics_;
  savedG1Graphics_ = g1Graphics_;
  savedShifted_ = shifted_;
}

std::string Generator::restoredCharsets() {
  // Ours restores the character sets saved with the cursor, as a VT100 and
  // xterm do; libvterm 0.1.4 leaves them as they are, so it is told them.
  g0Graphics_ = savedG0Graphics_;
  g1Graphics_ = savedG1Graphics_;
  shifted_ = savedShifted_;
  return std::string(g0Graphics_ ? "\x1b(0" : "\x1b(B") + (g1Graphics_ ? "\x1b)0" : "\x1b)B") + (shifted_ ? "\x0e" : "\x0f");
}

std::string Generator::keepVisibility() const {
  // libvterm 0.1.4 restores DECTCEM with the cursor (hidden, with nothing
  // saved); a VT and ours leave it as it is.
  return visible_ ? "\x1b[?25h" : "\x1b[?25l";
}

void Generator::mode(Input& in) {
  auto set = [&](std::string_view m, bool on) { return "\x1b[?" + std::string(m) + (on ? "h" : "l"); };
  in.stateful = true;
  const bool on = ch_.next(2) != 0;
  switch (ch_.next(7)) {
    case 0:
      // Ours ends a pending wrap when autowrap goes off; libvterm wraps still.
      in.ours += set("7", on);
      in.oracle += set("7", on) + (on ? "" : std::string(kEndPendingWrap));
      autowrap_ = on;
      break;
    case 1:
      // Homing there, libvterm keeps a pending wrap.
      in.ours += set("6", on);
      in.oracle += set("6", on) + std::string(kEndPendingWrap);
      origin_ = on;
      originChangedSinceSave_ = true;
      // (ours homes the cursor here as libvterm does, inside the margins
      // under origin mode)
      break;
    case 2: both(in, set("1", on)); break;
    case 3:
      both(in, set("25", on));
      visible_ = on;
      break;
    default: {
      // The alternate screen. libvterm 0.1.4 knows no mode 47 and clears the
      // alternate screen on entering it (ours, as xterm, on leaving with
      // 1047 or 1049), so it is given 1047 and never asked to enter twice.
      // Ours (as xterm) keeps what a 47 leaves for the next visit, which
      // libvterm cannot show: the grammar leaves with 1047 or 1049 only.
      // Switching ends a pending wrap in ours; libvterm keeps it.
      static constexpr std::array<std::string_view, 3> modes = {"47", "1047", "1049"};
      const std::string_view m = modes[ch_.next(modes.size())];
      if (on && m == "1049") {
        // Saves the cursor (on the screen it is on, in ours) and clears the
        // alternate screen, also when on it already, as xterm does.
        both(in, "\x1b[" + std::to_string(1 + ch_.next(static_cast<unsigned>(cols_))) + "G");
        both(in, set(m, true));
        lastSave_ = alt_ ? 1 : 0;
        saveCharsets();
        originChangedSinceSave_ = false;
        regionChangedSinceSave_ = false;
        alt_ = true;
      } else if (on) {
        // Entering again changes nothing in ours, as in xterm.
        in.ours += set(m, true);
        // The blanks found there are those ours left on leaving it, in the
        // colours of that moment (see kDirective "alt-enter").
        in.oracle += alt_ ? std::string(kNothing) : std::string(kDirective) + "alt-enter\x07" + std::string(kEndPendingWrap);
        alt_ = true;
      } else {
        // 1049 off restores the cursor saved on the main screen, also when
        // on it already, as xterm does: only where libvterm's one saved
        // cursor is that one.
        const bool restore =
            m == "1049" && lastSave_ == 0 && !originChangedSinceSave_ && !(origin_ && regionChangedSinceSave_);
        const std::string s = set(restore ? "1049" : "1047", false);
        in.ours += s;
        in.oracle += (alt_ ? std::string(kDirective) + "alt-leave;" + (restore ? "1049" : "1047") + "\x07" : s) + (alt_ || restore ? std::string(kEndPendingWrap) : "") +
                     (restore ? keepVisibility() + restoredCharsets() : "");
        alt_ = false;
      }
      break;
    }
  }
}

void Generator::scrollRegion(Input& in) {
  // Ours, as xterm, ignores a region of less than two rows; libvterm resets
  // the region and homes the cursor. Such a one reaches libvterm as nothing.
  // A bottom of 0 means the last row to ours, as to xterm, and to libvterm a
  // region ending above its top: it is given the last row's number.
  in.stateful = true;
  const unsigned n = ch_.next(3);
  const std::string top = n > 0 ? param(ch_, cols_, rows_) : "";
  const std::string bottom = n > 1 ? param(ch_, cols_, rows_) : "";
  const long long t = top.empty() || top == "0" ? 1 : number(top);
  long long b = bottom.empty() || bottom == "0" ? rows_ : number(bottom);
  if (b > rows_) b = rows_;
  in.ours += "\x1b[" + top + (n > 1 ? ";" + bottom : "") + "r";
  if (t >= b) {
    in.oracle += kNothing;
  } else {
    // Homing there, libvterm keeps a pending wrap.
    in.oracle += "\x1b[" + top + (n > 1 ? ";" + (bottom == "0" ? std::to_string(rows_) : bottom) : "") + "r" +
                 std::string(kEndPendingWrap);
    top_ = static_cast<int>(t) - 1;
    bottom_ = static_cast<int>(b) - 1;
    regionChangedSinceSave_ = true;
  }
}

void Generator::verticalMove(Input& in) {
  // CUU, CUD, CPL and CNL stop at the margins when the cursor starts inside
  // them, as on a VT100 and in xterm; libvterm 0.1.4 heeds the margins only
  // under origin mode. Without it, the reference is told where the margins
  // are and moves there itself (oracle::Reference::feed).
  static constexpr std::array<char, 4> finals = {'A', 'B', 'F', 'E'};
  const unsigned which = ch_.next(finals.size());
  const std::string p = param(ch_, cols_, rows_);
  const std::string s = "\x1b[" + p + finals[which] + "";
  in.ours += s;
  if (origin_) {
    in.oracle += s;
    return;
  }
  const long long n = p.empty() || p == "0" ? 1 : number(p);
  in.oracle += std::string(kDirective) + "move;" + (which % 2 ? "" : "-") + std::to_string(n) + ";" +
               std::to_string(top_) + ";" + std::to_string(bottom_) + ";" + (which >= 2 ? "1" : "0") + "\x07";
}

std::vector<Input> makeCase(Choices& choices, int cols, int rows, int maxTokens) {
  Generator g(choices, cols, rows);
  std::vector<Input> tokens(1 + choices.next(static_cast<unsigned>(maxTokens)));
  for (Input& t : tokens) t = g.token();
  return tokens;
}

Input joined(std::vector<Input> tokens) {
  judgeJoins(tokens);
  Input all;
  for (const Input& t : tokens) {
    all.ours += t.ours;
    all.oracle += t.oracle;
  }
  all.oracle = referenceText(all.oracle);
  return all;
}

std::string referenceText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
      // A control sequence: its parameters past 99999999 become that, which
      // is past any screen's size to both terminals alike.
      out += "\x1b[";
      i += 2;
      while (i < s.size() && (s[i] < 0x40 || s[i] > 0x7e)) {
        std::size_t digits = 0;
        while (i + digits < s.size() && s[i + digits] >= '0' && s[i + digits] <= '9') ++digits;
        if (digits > 8) {
          out += "99999999";
          i += digits;
        } else if (digits > 0) {
          out.append(s.substr(i, digits));
          i += digits;
        } else {
          out += s[i++];
        }
      }
      continue;
    }
    const Decoded d = decodeAt(s, i);
    if (d.kind == Decoded::ascii) out += static_cast<char>(b);
    else if (d.kind == Decoded::character && (d.cp < 0x80 || d.cp > 0x9f)) appendUtf8(out, d.cp);
    else if (d.kind == Decoded::broken) appendUtf8(out, 0xfffd);
    i = d.end;
  }
  return out;
}

std::string escaped(std::string_view bytes) {
  std::string out;
  bool hexBefore = false;
  for (unsigned char c : bytes) {
    const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c >= 0x20 && c < 0x7f && !(hexBefore && hexDigit)) out += static_cast<char>(c);
    else if (c >= 0x20 && c < 0x7f) out += std::string("\"\"") + static_cast<char>(c);  // ends the hex escape
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
      hexBefore = true;
      continue;
    }
    hexBefore = false;
  }
  return out;
}

}  // namespace skarvell::vtgrammar
