/*
 * Edits the line in place by code point and calls the sink as it goes; control characters other
 * than Enter and Backspace are dropped.
 */
#include "panes/ftp_line_editor.hpp"

#include "common/text.hpp"

namespace skarvell {

void editFtpLine(std::string& line, std::string_view text, const FtpLineSink& sink) {
  for (char32_t cp : decodeUtf8(text)) {
    if (cp == U'\r' || cp == U'\n') {
      // Emptied before the callbacks run, so they find the next line already started.
      std::string finished = std::move(line);
      line.clear();
      if (sink.echo) sink.echo("\r\n");
      if (sink.submit) sink.submit(std::move(finished));
    } else if (cp == 0x08) {
      if (!line.empty()) {
        // Drop the last code point: back over continuation bytes to its lead byte.
        std::size_t cut = line.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        // For "a€" (61 E2 82 AC) cut moves from 3 to 1, leaving "a".
        line.resize(cut);
      }
    } else if (cp >= 0x20) {
      std::string ch;
      appendUtf8(ch, cp);
      line += ch;
      if (sink.echo) sink.echo(ch);
    }
  }
}

}  // namespace skarvell
