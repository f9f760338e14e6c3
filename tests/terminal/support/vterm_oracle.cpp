#include "vterm_oracle.hpp"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "common/text.hpp"
#include "terminal/char_width.hpp"
#include "vt_grammar.hpp"

namespace skarvell::oracle {

namespace {

int onSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* modes = static_cast<ReferenceModes*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) modes->alternate = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORVISIBLE) modes->visible = value->boolean != 0;
  if (prop == VTERM_PROP_REVERSE) modes->reverse = value->boolean != 0;
  return 1;
}

const VTermScreenCallbacks screenCallbacks = {
    nullptr, nullptr, nullptr, onSetTermProp, nullptr, nullptr, nullptr, nullptr,
};

// A colour as libvterm holds it: its default colours are flagged, so none
// is turned into RGB.
term::CellColor colorOf(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
  if (VTERM_COLOR_IS_INDEXED(&c)) return term::CellColor::index(c.indexed.idx);
  return term::CellColor::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// libvterm reports a cell's reverse with the screen-wide reverse mode folded
// in; ours keeps them apart.
term::CellStyle styleOf(const VTermScreenCell& cell, bool screenReversed) {
  term::CellStyle style{colorOf(cell.fg, true), colorOf(cell.bg, false), 0};
  auto set = [&](bool on, term::CellFlag flag) {
    if (on) style.flags |= flag;
  };
  set(cell.attrs.bold, term::bold);
  set(cell.attrs.italic, term::italic);
  set(cell.attrs.underline != VTERM_UNDERLINE_OFF, term::underline);
  set(cell.attrs.blink, term::blink);
  set((cell.attrs.reverse != 0) != screenReversed, term::reverse);
  set(cell.attrs.strike, term::strikethrough);
  set(cell.attrs.font == vtgrammar::kConcealFont, term::invisible);
  return style;
}

std::string colorText(term::CellColor c) {
  if (c.isDefault()) return "default";
  if (c.isIndex()) return "index " + std::to_string(c.paletteIndex());
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.red(), c.green(), c.blue());
  return buf;
}

std::string flagsText(std::uint16_t flags) {
  static constexpr std::pair<std::uint16_t, const char*> names[] = {
      {term::bold, "bold"},       {term::faint, "faint"},     {term::italic, "italic"},
      {term::underline, "underline"}, {term::blink, "blink"}, {term::reverse, "reverse"},
      {term::invisible, "conceal"},   {term::strikethrough, "strike"}};
  std::string out;
  for (const auto& [flag, name] : names)
    if (flags & flag) out += std::string(out.empty() ? "" : "+") + name;
  return out.empty() ? "none" : out;
}

// What differs between two renditions, attribute by attribute.
std::string styleDiff(const term::CellStyle& ours, const term::CellStyle& ref) {
  std::string out;
  if (!(ours.fg == ref.fg)) out += " fg: ours " + colorText(ours.fg) + ", libvterm " + colorText(ref.fg) + ";";
  if (!(ours.bg == ref.bg)) out += " bg: ours " + colorText(ours.bg) + ", libvterm " + colorText(ref.bg) + ";";
  const std::uint16_t a = ours.flags & comparedFlags, b = ref.flags & comparedFlags;
  if (a != b) out += " flags: ours " + flagsText(a) + ", libvterm " + flagsText(b) + ";";
  return out;
}

std::string hex(const std::u32string& cell) {
  if (cell.empty()) return "blank";
  if (cell[0] == Snapshot::rightHalf) return "right half";
  std::string out;
  for (char32_t c : cell) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

std::string escapedAnswer(std::string_view s) {
  std::string out;
  for (char c : s) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return out;
}

}  // namespace

Reference::Reference(int cols, int rows) : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows) {
  vterm_set_utf8(vt_, 1);
  // Straight into a string: libvterm's own output buffer holds 64 bytes and
  // drops what does not fit.
  vterm_output_set_callback(
      vt_, [](const char* s, std::size_t len, void* user) { static_cast<std::string*>(user)->append(s, len); },
      &answers_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &screenCallbacks, &modes_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(screen_, 1);
}

Reference::~Reference() { vterm_free(vt_); }


void Reference::feed(std::string_view bytes) {
  for (;;) {
    const std::size_t mark = bytes.find(vtgrammar::kDirective);
    const std::string_view part = bytes.substr(0, mark);
    vterm_input_write(vt_, part.data(), part.size());
    if (mark == std::string_view::npos) break;
    bytes.remove_prefix(mark + vtgrammar::kDirective.size());
    const std::size_t end = bytes.find('\x07');
    direct(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
}

void Reference::direct(std::string_view directive) {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  std::string bytes;
  if (directive == "end-pending-wrap") {
    // libvterm ends a pending wrap on any cursor movement: a move to the
    // column the cursor is in.
    bytes = "\x1b[" + std::to_string(pos.col + 1) + "G";
  } else if (directive.substr(0, 5) == "move;") {
    int n = 0, top = 0, bottom = 0, first = 0;
    std::sscanf(std::string(directive.substr(5)).c_str(), "%d;%d;%d;%d", &n, &top, &bottom, &first);
    int row = pos.row;
    if (n < 0) row = std::max(row + n, row >= top ? top : 0);
    else row = std::min(row + n, row <= bottom ? bottom : rows_ - 1);
    bytes = "\x1b[" + std::to_string(row + 1) + "d" + (first ? "\r" : "");
  } else if (directive.substr(0, 6) == "cells;") {
    // Outside the region libvterm does the edit only with the region
    // lifted for it (setting a region homes the cursor: it goes back).
    const std::size_t semi = directive.find(';', 6);
    const std::string edit = "\x1b[" + std::string(directive.substr(6, semi - 6));
    int top = 0, bottom = 0;
    std::sscanf(std::string(directive.substr(semi + 1)).c_str(), "%d;%d", &top, &bottom);
    const std::string back = "\x1b[" + std::to_string(pos.row + 1) + ";" + std::to_string(pos.col + 1) + "H";
    if (pos.row >= top && pos.row <= bottom) bytes = edit;
    else bytes = "\x1b[r" + back + edit + "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r" + back;
  } else if (directive.substr(0, 10) == "alt-leave;") {
    altBlanks_ = penColours();
    bytes = "\x1b[?" + std::string(directive.substr(10)) + "l";
  } else if (directive == "alt-enter") {
    bytes = "\x1b[?1047h\x1b[0;" + altBlanks_ + "m\x1b[2J\x1b[m" + penAsSgr();
  } else if (directive == "alt-forget") {
    altBlanks_.clear();
  } else if (directive == "decaln") {
    bytes = "\x1b[m\x1b#8\x1b[r" + penAsSgr();
  }
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string Reference::penAsSgr() {
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue v{};
  std::string sgr;
  auto add = [&](const std::string& p) { sgr += (sgr.empty() ? "" : ";") + p; };
  auto flag = [&](VTermAttr attr, const char* code) {
    if (vterm_state_get_penattr(state, attr, &v) && v.boolean) add(code);
  };
  flag(VTERM_ATTR_BOLD, "1");
  flag(VTERM_ATTR_ITALIC, "3");
  flag(VTERM_ATTR_BLINK, "5");
  flag(VTERM_ATTR_REVERSE, "7");
  flag(VTERM_ATTR_STRIKE, "9");
  if (vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v) && v.number)
    add(v.number == VTERM_UNDERLINE_DOUBLE ? "21" : v.number == VTERM_UNDERLINE_CURLY ? "4:3" : "4");
  if (vterm_state_get_penattr(state, VTERM_ATTR_FONT, &v) && v.number) add(std::to_string(10 + v.number));
  if (const std::string colours = penColours(); !colours.empty()) add(colours);
  return sgr.empty() ? std::string() : "\x1b[" + sgr + "m";
}

std::string Reference::penColours() {
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue v{};
  std::string sgr;
  for (const bool fg : {true, false}) {
    vterm_state_get_penattr(state, fg ? VTERM_ATTR_FOREGROUND : VTERM_ATTR_BACKGROUND, &v);
    const term::CellColor c = colorOf(v.color, fg);
    const std::string lead = std::string(sgr.empty() ? "" : ";") + (fg ? "38;" : "48;");
    if (c.isIndex()) sgr += lead + "5;" + std::to_string(c.paletteIndex());
    if (c.isRgb()) sgr += lead + "2;" + std::to_string(c.red()) + ";" + std::to_string(c.green()) + ";" + std::to_string(c.blue());
  }
  return sgr;
}

Snapshot Reference::snapshot() {
  vterm_screen_flush_damage(screen_);
  Snapshot s;
  s.cols = cols_;
  s.rows = rows_;
  s.cells.reserve(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_));
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      s.styles.push_back(styleOf(cell, modes_.reverse));
      s.unwritten.push_back(cell.chars[0] == 0);
      std::u32string text;
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) text += static_cast<char32_t>(cell.chars[i]);
      // The right half of a wide character may keep stale marks behind its
      // -1.
      if (!text.empty() && text[0] == Snapshot::rightHalf) text.resize(1);
      if (text.size() == 1 && text[0] == U' ') text.clear();
      s.cells.push_back(std::move(text));
    }
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  s.cursorRow = pos.row;
  s.cursorCol = pos.col;
  s.alternateScreen = modes_.alternate;
  s.cursorVisible = modes_.visible;
  s.screenReversed = modes_.reverse;
  s.answers = answers_;
  // libvterm keeps DECCKM to itself; the key it sends for Up tells.
  const std::size_t before = answers_.size();
  vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
  s.applicationCursorKeys = answers_.size() >= before + 2 && answers_[before + 1] == 'O';
  answers_.resize(before);
  return s;
}

Snapshot snapshotOf(const Terminal& t, const RecordingEvents& events) {
  Snapshot s;
  s.cols = t.cols();
  s.rows = t.rows();
  s.cells.reserve(static_cast<std::size_t>(s.cols) * static_cast<std::size_t>(s.rows));
  for (int r = 0; r < s.rows; ++r) {
    for (int c = 0; c < s.cols; ++c) {
      const TerminalCell cell = t.cell(r, c);
      s.styles.push_back(cell.style);
      s.unwritten.push_back(cell.ch == 0 && cell.width != 0);
      std::u32string text;
      if (cell.width == 0) text = std::u32string(1, Snapshot::rightHalf);
      else if (cell.ch != 0) text = std::u32string(1, cell.ch) + cell.marks;
      if (text.size() == 1 && text[0] == U' ') text.clear();
      s.cells.push_back(std::move(text));
    }
  }
  const TerminalCursor cur = t.cursor();
  s.cursorRow = cur.row;
  s.cursorCol = cur.col;
  s.alternateScreen = t.alternateScreen();
  s.cursorVisible = t.cursorVisible();
  s.applicationCursorKeys = t.applicationCursorKeys();
  s.screenReversed = t.screenReversed();
  s.answers = events.answers;
  return s;
}

std::string render(const Snapshot& s) {
  std::string out;
  for (int r = 0; r < s.rows; ++r) {
    out += '|';
    for (int c = 0; c < s.cols; ++c) {
      const std::u32string& cell = s.cells[static_cast<std::size_t>(r * s.cols + c)];
      if (cell.empty()) out += '.';
      else if (cell[0] == Snapshot::rightHalf) continue;
      else for (char32_t ch : cell) appendUtf8(out, ch);
    }
    out += "|\n";
  }
  return out;
}

int referenceWidth(char32_t c) {
  static std::unordered_map<char32_t, int> known;  // the fuzzer asks often
  if (const auto it = known.find(c); it != known.end()) return it->second;
  VTerm* vt = vterm_new(1, 8);
  vterm_set_utf8(vt, 1);
  VTermState* state = vterm_obtain_state(vt);
  vterm_state_reset(state, 1);
  // After a letter: a character of no width joins it and leaves the cursor.
  const std::string text = "a" + encodeUtf8(std::u32string(1, c));
  vterm_input_write(vt, text.data(), text.size());
  VTermPos at{};
  vterm_state_get_cursorpos(state, &at);
  vterm_free(vt);
  return known[c] = at.col - 1;
}

CompareOptions optionsFor(std::string_view input) {
  CompareOptions options;
  options.answers = input.find("\x1b[?6h") == std::string_view::npos;
  return options;
}

namespace {

// libvterm 0.1.4 leaves the other half of a wide character standing when one
// half is written over or erased; ours blanks it, as xterm does. Such a
// half: a wide character whose right half is gone, or a right half whose
// wide character is.
bool orphanHalf(const Snapshot& s, std::size_t i) {
  const std::u32string& cell = s.cells[i];
  if (cell.empty()) return false;
  const auto col = static_cast<int>(i) % s.cols;
  if (cell[0] == Snapshot::rightHalf) {
    return col == 0 || s.cells[i - 1].empty() || s.cells[i - 1][0] == Snapshot::rightHalf ||
           term::charWidth(s.cells[i - 1][0]) != 2;
  }
  return term::charWidth(cell[0]) == 2 &&
         (col + 1 == s.cols || s.cells[i + 1].empty() || s.cells[i + 1][0] != Snapshot::rightHalf);
}

bool noncharacterShownAsReplacement(const std::u32string& mine, const std::u32string& theirs) {
  return !mine.empty() && (mine[0] == 0xfffe || mine[0] == 0xffff) && !theirs.empty() && theirs[0] == 0xfffd;
}

// Whether a cell shows the same text in both, but for what libvterm does
// otherwise on its own (each told below).
bool sameText(const Snapshot& ours, const Snapshot& ref, std::size_t i) {
  const std::u32string& theirs = ref.cells[i];
  if (ours.cells[i] == theirs) return true;
  // libvterm 0.1.4 shows the noncharacters U+FFFE and U+FFFF as U+FFFD;
  // ours keeps them as they came, as they are valid UTF-8 and Unicode lets
  // them be interchanged.
  const std::u32string mine =
      noncharacterShownAsReplacement(ours.cells[i], theirs) ? U"\ufffd" + ours.cells[i].substr(1) : ours.cells[i];
  if (mine == theirs) return true;
  // libvterm keeps at most five marks on a character and drops the rest.
  if (theirs.size() == VTERM_MAX_CHARS_PER_CELL && mine.size() > theirs.size() &&
      mine.compare(0, theirs.size(), theirs) == 0)
    return true;
  return mine.empty() && orphanHalf(ref, i);
}

// The rendition ours should show for a cell of the reference's. The blanks
// that erasing, inserting, deleting and scrolling make take the colours of
// the rendition in force and nothing else in ours, as in xterm (underlined or
// reversed blanks would show); libvterm 0.1.4 gives them the whole
// rendition.
//
// libvterm 0.1.4 also leaves the right half of a wide character in the
// rendition the cell had before (it writes only the -1 there); ours, as
// xterm, gives both halves the character's rendition.
term::CellStyle expectedStyle(const Snapshot& ref, std::size_t i) {
  const bool rightHalf = !ref.cells[i].empty() && ref.cells[i][0] == Snapshot::rightHalf && i % ref.cols != 0;
  term::CellStyle style = ref.styles[rightHalf ? i - 1 : i];
  if (ref.unwritten[i]) style.flags = 0;
  return style;
}

}  // namespace

std::string compare(const Snapshot& ours, const Snapshot& ref, const CompareOptions& options) {
  std::string diff;
  if (ours.cols != ref.cols || ours.rows != ref.rows) return "the sizes differ";
  int shown = 0;
  auto report = [&](std::size_t i, const std::string& what) {
    if (shown++ < 8) {
      diff += "cell row " + std::to_string(static_cast<int>(i) / ours.cols) + " col " +
              std::to_string(static_cast<int>(i) % ours.cols) + ":" + what + "\n";
    }
  };
  for (std::size_t i = 0; i < ours.cells.size(); ++i) {
    if (!sameText(ours, ref, i)) {
      report(i, " ours " + hex(ours.cells[i]) + ", libvterm " + hex(ref.cells[i]));
      continue;
    }
    if (ours.cells[i] != ref.cells[i] && ours.cells[i].empty()) continue;  // a half libvterm left standing
    const std::string styles = styleDiff(ours.styles[i], expectedStyle(ref, i));
    if (!styles.empty()) report(i, styles);
  }
  if (shown > 8) diff += "... " + std::to_string(shown) + " cells differ\n";
  // After a wide character written into the last two columns libvterm
  // 0.1.4 reports the cursor on its left half; ours reports the last column,
  // as for any pending wrap (and as xterm does).
  const bool wideAtEnd = ours.cursorRow == ref.cursorRow && ours.cursorCol == ours.cols - 1 &&
                         ref.cursorCol == ref.cols - 2 &&
                         ref.cells[static_cast<std::size_t>(ref.cursorRow * ref.cols + ref.cols - 1)] ==
                             std::u32string(1, Snapshot::rightHalf);
  if ((ours.cursorRow != ref.cursorRow || ours.cursorCol != ref.cursorCol) && !wideAtEnd) {
    diff += "cursor: ours " + std::to_string(ours.cursorRow) + "," + std::to_string(ours.cursorCol) + ", libvterm " +
            std::to_string(ref.cursorRow) + "," + std::to_string(ref.cursorCol) + "\n";
  }
  if (ours.alternateScreen != ref.alternateScreen)
    diff += std::string("alternate screen: ours ") + (ours.alternateScreen ? "on" : "off") + "\n";
  if (ours.screenReversed != ref.screenReversed)
    diff += std::string("screen reversed (DECSCNM): ours ") + (ours.screenReversed ? "on" : "off") + "\n";
  if (ours.cursorVisible != ref.cursorVisible)
    diff += std::string("cursor visible: ours ") + (ours.cursorVisible ? "yes" : "no") + "\n";
  if (ours.applicationCursorKeys != ref.applicationCursorKeys)
    diff += std::string("application cursor keys: ours ") + (ours.applicationCursorKeys ? "on" : "off") + "\n";
  if (options.answers && ours.answers != ref.answers)
    diff += "answers: ours \"" + escapedAnswer(ours.answers) + "\", libvterm \"" + escapedAnswer(ref.answers) + "\"\n";
  if (diff.empty()) return diff;
  return diff + "ours (" + std::to_string(ours.cols) + "x" + std::to_string(ours.rows) + "):\n" + render(ours) +
         "libvterm:\n" + render(ref);
}

}  // namespace skarvell::oracle
