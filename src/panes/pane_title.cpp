/*
 * Builds the title and banner of a new pane as UTF-8 text from the values passed in, keeping no
 * state between calls.
 */
#include "panes/pane_title.hpp"

#include "common/text.hpp"

namespace skarvell {

std::string paneTitle(std::string_view protocol, std::string_view host, std::string_view nickname) {
  const std::string_view alias = trimSpace(nickname);
  std::string title(protocol);
  title += "  ";
  title += alias.empty() ? host : alias;
  std::u32string cps = decodeUtf8(title);
  // Counted in code points, so the cut never splits a UTF-8 sequence: 23 stay as they are, while
  // 24 become 22 plus the ellipsis.
  if (cps.size() > 23) {
    cps.resize(22);
    cps.push_back(U'\u2026');
    return encodeUtf8(cps);
  }
  return title;
}

std::string paneBanner(std::string_view protocol, std::string_view host, std::int64_t port) {
  std::string banner = "Skarvell - Network Terminal\r\n";
  banner += protocol;
  banner += " session \u2192 ";
  banner += host;
  banner += ':';
  banner += std::to_string(port);
  banner += "\r\n";
  for (int i = 0; i < 40; ++i) banner += "\u2500";
  banner += "\r\n";
  return banner;
}

}  // namespace skarvell
