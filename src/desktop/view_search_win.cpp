#include "desktop/view_search_win.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "desktop/pane_view_win.hpp"

namespace skarvell {

LONG viewLength(HWND view) {
  GETTEXTLENGTHEX how{GTL_NUMCHARS | GTL_PRECISE, 1200};
  return static_cast<LONG>(SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
}

ViewSearch::ViewSearch(HWND view, SearchAsk ask, LONG from, LONG firstPiece)
    : target(view), asked(std::move(ask)), at(from), piece(firstPiece) {}

bool ViewSearch::matches(const CHARRANGE& range) const {
  const std::wstring text =
      viewTextRange(target, static_cast<std::size_t>(range.cpMin), static_cast<std::size_t>(range.cpMax));
  if (text.size() != asked.needle.size()) return false;
  return CompareStringOrdinal(text.data(), static_cast<int>(text.size()), asked.needle.data(),
                              static_cast<int>(asked.needle.size()), asked.matchCase ? FALSE : TRUE) == CSTR_EQUAL;
}

ViewSearch::Step ViewSearch::step() {
  const auto needle = static_cast<LONG>(asked.needle.size());
  const LONG length = viewLength(target);
  if (needle == 0 || length < needle) return Step::notFound;
  if (candidate) {
    const CHARRANGE was = *candidate;
    candidate.reset();
    if (matches(was)) {
      found = was;
      return Step::found;
    }
    // Output changed it since: the search goes on past it.
    at = asked.down ? was.cpMin + 1 : was.cpMax - 1;
  }
  at = std::clamp(at, 0L, length);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();

  // Down: [at, at + piece); up: [at - piece, at), searched from its end back.
  const LONG from = asked.down ? at : std::max(0L, at - piece);
  const LONG to = asked.down ? std::min(length, at + piece) : at;
  FINDTEXTEXW find{};
  find.chrg = asked.down ? CHARRANGE{from, to} : CHARRANGE{to, from};
  find.lpstrText = asked.needle.c_str();
  WPARAM flags = (asked.down ? FR_DOWN : 0) | (asked.matchCase ? FR_MATCHCASE : 0);
  const auto hit = static_cast<LONG>(SendMessageW(target, EM_FINDTEXTEXW, flags, reinterpret_cast<LPARAM>(&find)));
  const bool inPiece = hit >= 0 && find.chrgText.cpMin >= from && find.chrgText.cpMax <= to &&
                       find.chrgText.cpMax - find.chrgText.cpMin == needle;

  // The next piece overlaps this one by the needle's length less one.
  const bool last = asked.down ? to >= length : from <= 0;
  if (inPiece) {
    candidate = find.chrgText;
    return Step::more;
  }
  if (last) return Step::notFound;
  at = asked.down ? to - (needle - 1) : from + (needle - 1);

  // The next piece sized for the step's aim, from what this one cost.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double scale = std::clamp(searchStepAimMs / std::max(ms, 0.05), 0.5, 2.0);
  piece = std::clamp(static_cast<LONG>(piece * scale), std::max(searchPieceLeast, 2 * needle), searchPieceMost);
  return Step::more;
}

}  // namespace skarvell
