#pragma once
// A search of a pane view's text (a rich edit) in bounded steps: each step
// searches one piece of the view with EM_FINDTEXTEXW, so a search of a full
// view never holds the window for long, and output keeps coming between
// steps. Pieces overlap by the needle's length less one character, so a
// match across the edge of two pieces is found. User-interface thread only.
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <optional>
#include <string>

namespace skarvell {

struct SearchAsk {
  std::wstring needle;
  bool down = true;        // towards the view's end
  bool matchCase = false;  // else letters match whatever their case
};

// How long a step aims to take, and the piece sizes it keeps to.
inline constexpr double searchStepAimMs = 4.0;
inline constexpr LONG searchPieceFirst = 16384, searchPieceLeast = 2048, searchPieceMost = 1 << 20;

class ViewSearch {
public:
  // Searches `view` from `from`: towards the end from there, or back from
  // there towards the start (a match then ends at or before `from`). The
  // first step searches `firstPiece` characters, later ones what fits the
  // step's aim.
  ViewSearch(HWND view, SearchAsk ask, LONG from, LONG firstPiece = searchPieceFirst);

  enum class Step { more, found, notFound };
  // Searches the next piece. The view may have changed since the last step
  // (output trims its start, replaces its end): the position is clamped to
  // the view's length. A match a piece held counts in the next step, once
  // read back as the needle there: selecting it costs a step's time of its
  // own, and output may have changed it in between (then the search goes on
  // past it).
  Step step();

  HWND view() const { return target; }
  const SearchAsk& ask() const { return asked; }
  // The match, after step() gave found.
  CHARRANGE match() const { return found; }
  // The piece size the next step searches (learnt from the steps before).
  LONG pieceChars() const { return piece; }

private:
  bool matches(const CHARRANGE& range) const;

  HWND target;
  SearchAsk asked;
  LONG at;  // where the next piece starts (down) or ends (up)
  LONG piece;
  std::optional<CHARRANGE> candidate;  // a piece's match, read back in the next step
  CHARRANGE found{-1, -1};
};

// The view's length in its characters (a paragraph's end as one).
LONG viewLength(HWND view);

}  // namespace skarvell
