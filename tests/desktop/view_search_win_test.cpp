// The stepped search of a pane view, on a real rich edit holding a history
// of 10,000 lines, and the match kept as the user's selection across
// output's hold of the view.
#include "desktop/view_search_win.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "desktop/output_view_win.hpp"
#include "desktop/pane_view_win.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {
namespace {

constexpr int lineCount = 10000;
constexpr LONG lineChars = 40;  // 39 characters and the paragraph's end

// "line 00042 the quick brown fox, .......", every line 39 characters;
// line 3000 carries "Marker", line 7000 "marker".
std::wstring lineText(int n) {
  wchar_t text[64];
  const wchar_t* word = n == 3000 ? L"Marker" : n == 7000 ? L"marker" : L"jumped";
  std::swprintf(text, 64, L"line %05d the quick brown fox %ls..", n, word);
  return text;
}

LONG lineStart(int n) { return n * lineChars; }

class ViewSearchTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { LoadLibraryW(L"Msftedit.dll"); }
  void SetUp() override {
    view = CreateWindowExW(0, L"RICHEDIT50W", L"",
                           WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE, 0, 0, 600,
                           300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(view, nullptr);
    setUpPaneView(view, nullptr);
    std::wstring text;
    for (int n = 0; n < lineCount; ++n) text += lineText(n) + (n + 1 < lineCount ? L"\r" : L"");
    SetWindowTextW(view, text.c_str());
    ASSERT_EQ(viewLength(view), lineCount * lineChars - 1);
  }
  void TearDown() override { DestroyWindow(view); }

  struct Outcome {
    ViewSearch::Step step;
    LONG at = -1;  // the match's start
    int steps = 0;
  };
  Outcome run(const std::wstring& needle, bool down, bool matchCase, LONG from, LONG firstPiece = searchPieceFirst) {
    ViewSearch search(view, {needle, down, matchCase}, from, firstPiece);
    Outcome out{ViewSearch::Step::more};
    for (int i = 0; i < 100000 && out.step == ViewSearch::Step::more; ++i) {
      out.step = search.step();
      ++out.steps;
    }
    if (out.step == ViewSearch::Step::found) {
      out.at = search.match().cpMin;
      EXPECT_EQ(search.match().cpMax - search.match().cpMin, static_cast<LONG>(needle.size()));
    }
    return out;
  }

  HWND view = nullptr;
};

TEST_F(ViewSearchTest, FindsALineEitherWayWithAndWithoutCase) {
  const LONG end = viewLength(view);
  struct Case {
    const char* what;
    const wchar_t* needle;
    bool down, matchCase;
    LONG from;
    LONG at;  // -1: not found
  };
  const Case cases[] = {
      {"down from the start", L"line 06543 ", true, false, 0, lineStart(6543)},
      {"up from the end", L"line 01234 ", false, false, end, lineStart(1234)},
      {"down, any case: the first", L"MARKER", true, false, 0, lineStart(3000) + 31},
      {"down, its case: the second", L"marker", true, true, 0, lineStart(7000) + 31},
      {"up, any case: the last", L"marker", false, false, end, lineStart(7000) + 31},
      {"up, its case: the first", L"Marker", false, true, end, lineStart(3000) + 31},
      {"down from past a match: the next", L"arker", true, false, lineStart(3000) + 33, lineStart(7000) + 32},
      {"up from a match's start: the one before", L"arker", false, false, lineStart(7000) + 32,
       lineStart(3000) + 32},
      {"in no case", L"MARKER", true, true, 0, -1},
      {"nowhere", L"line 10000", true, false, 0, -1},
      {"nowhere, going up", L"fox jumps", false, false, end, -1},
  };
  for (const Case& c : cases) {
    const Outcome out = run(c.needle, c.down, c.matchCase, c.from);
    EXPECT_EQ(out.step, c.at < 0 ? ViewSearch::Step::notFound : ViewSearch::Step::found) << c.what;
    EXPECT_EQ(out.at, c.at) << c.what;
  }
  // A whole view is more than one step's piece.
  EXPECT_GT(run(L"nowhere", true, false, 0).steps, 1);
}

TEST_F(ViewSearchTest, FindsAMatchAcrossTheEdgeOfTwoPieces) {
  const LONG at = lineStart(5000);  // "line 05000 the quick"
  const std::wstring needle = L"line 05000 the quick";
  const auto n = static_cast<LONG>(needle.size());
  // Down: the first piece ends half way through the match.
  const Outcome down = run(needle, true, true, at + n / 2 - searchPieceLeast, searchPieceLeast);
  EXPECT_EQ(down.step, ViewSearch::Step::found);
  EXPECT_EQ(down.at, at);
  EXPECT_GT(down.steps, 1);
  // Up: the first piece starts half way through it.
  const Outcome up = run(needle, false, true, at + n / 2 + searchPieceLeast, searchPieceLeast);
  EXPECT_EQ(up.step, ViewSearch::Step::found);
  EXPECT_EQ(up.at, at);
  EXPECT_GT(up.steps, 1);
}

TEST_F(ViewSearchTest, AMatchOutputChangedBeforeItCountsIsSearchedPast) {
  ViewSearch search(view, {L"marker", true, false}, 0, searchPieceMost);
  ASSERT_EQ(search.step(), ViewSearch::Step::more);  // the whole view in one piece: line 3000's match held
  // Output rewrites that line before the next step.
  SendMessageW(view, EM_SETREADONLY, FALSE, 0);
  SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(lineStart(3000) + 31), lineStart(3000) + 37);
  SendMessageW(view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"Mended"));
  ViewSearch::Step step = ViewSearch::Step::more;
  for (int i = 0; i < 1000 && step == ViewSearch::Step::more; ++i) step = search.step();
  ASSERT_EQ(step, ViewSearch::Step::found);
  EXPECT_EQ(search.match().cpMin, lineStart(7000) + 31);
}

TEST_F(ViewSearchTest, AMatchSelectedWhileOutputHoldsTheViewStaysSelected) {
  auto views = makeRichEditViews();
  const CHARRANGE match{lineStart(4000), lineStart(4000) + 10};
  const auto selection = [&] {
    CHARRANGE now{};
    SendMessageW(view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&now));
    return std::pair{now.cpMin, now.cpMax};
  };
  // Selected inside a hold that changes nothing more, then through one that appends.
  views->holdDrawing(view);
  selectForUser(view, match);
  views->releaseDrawing(view);
  EXPECT_EQ(selection(), std::pair(match.cpMin, match.cpMax));
  views->holdDrawing(view);
  views->appendText(view, "\rnew output");
  EXPECT_EQ(userSelectionOf(view).cpMin, match.cpMin);
  views->releaseDrawing(view);
  EXPECT_EQ(selection(), std::pair(match.cpMin, match.cpMax));
}

}  // namespace
}  // namespace skarvell
