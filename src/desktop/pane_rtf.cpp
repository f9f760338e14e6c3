/*
 * Writes the body first, run by run, while the colour table collects the colours the looks ask
 * for. Only then is the head put together, because the table must stand before the text that
 * refers to it but is complete only after the last run.
 */
#include "desktop/pane_rtf.hpp"

#include <cstdio>
#include <vector>

#include "common/utf16_text.hpp"
#include "desktop/pane_run_look.hpp"
#include "terminal/style_marks.hpp"

namespace skarvell {
namespace {

void appendNumber(std::string& out, long n) {
  char digits[24];
  const int len = std::snprintf(digits, sizeof digits, "%ld", n);
  out.append(digits, static_cast<std::size_t>(len));
}

// Text of one run: a paragraph end for each line end, escapes for the rest.
void appendEscaped(std::string& out, std::string_view text) {
  const std::u16string units = utf16Of(text);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u == u'\r' || u == u'\n') {
      if (u == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
      // The line feed ends the control word, and RTF readers skip it as text.
      out += "\\par\n";
    } else if (u == u'\\' || u == u'{' || u == u'}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      // \u takes a signed 16-bit number.
      out += "\\u";
      // U+FF21 is 65313 and goes out as -223. A character beyond U+FFFF becomes two escapes, one
      // for each surrogate, each with its own "?".
      appendNumber(out, u > 0x7FFF ? static_cast<long>(u) - 0x10000 : static_cast<long>(u));
      out += '?';
    }
  }
}

// The colour table's entries, 1 on: index 0 of an RTF colour table is the
// reader's automatic colour, which in a rich edit is the system's window
// text, not the view's.
class ColourTable {
public:
  int indexOf(Rgb c) {
    // Entries are only appended, so an index already written into the body stays right.
    for (std::size_t i = 0; i < colours.size(); ++i)
      if (colours[i] == c) return static_cast<int>(i) + 1;
    colours.push_back(c);
    return static_cast<int>(colours.size());
  }
  void appendTo(std::string& out) const {
    // The lone semicolon is the empty entry 0, which makes the first stored colour number 1.
    out += "{\\colortbl;";
    for (const Rgb c : colours) {
      out += "\\red";
      appendNumber(out, c.r);
      out += "\\green";
      appendNumber(out, c.g);
      out += "\\blue";
      appendNumber(out, c.b);
      out += ';';
    }
    out += '}';
  }

private:
  std::vector<Rgb> colours;
};

}  // namespace

std::string styledTextRtf(std::string_view styled, const RtfFont& font, bool selectedView) {
  ColourTable colours;
  std::string body;
  body.reserve(styled.size() + 64);
  bool first = true;
  RunLook last;
  term::forEachStyledRun(styled, [&](std::string_view run, const term::CellStyle& style) {
    const RunLook look = runLookOf(style, selectedView);
    // The first run needs the flag, since its look may equal the default one in `last`.
    if (first || !(look == last)) {
      // \plain drops all character formatting, so attributes need only be switched on, but font,
      // size and colours must be given again.
      body += "\\plain\\f0\\fs";
      appendNumber(body, font.halfPoints);
      body += "\\cf";
      appendNumber(body, colours.indexOf(look.text));
      body += "\\highlight";
      appendNumber(body, colours.indexOf(look.back));
      if (look.bold) body += "\\b";
      if (look.italic) body += "\\i";
      if (look.underline) body += "\\ul";
      if (look.strike) body += "\\strike";
      // The space ends the last control word and is not shown; without it, text "5" after
      // \highlight2 would read as \highlight25.
      body += ' ';
      first = false;
      last = look;
    }
    appendEscaped(body, run);
  });
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 ";
  appendEscaped(out, font.face);
  out += ";}}";
  colours.appendTo(out);
  out += '\n';
  out += body;
  out += '}';
  return out;
}

}  // namespace skarvell
