#pragma once
// A terminal under test with what it hands out recorded, and its screen as
// rows of text: the fixture the terminal's table tests share.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/terminal.hpp"

namespace skarvell::test {

class Recorder final : public TerminalEvents {
public:
  void historyLine(std::string_view line) override { history.emplace_back(line); }
  void cleared() override { ++clears; }
  void answer(std::string_view bytes) override { answers += bytes; }
  std::vector<std::string> history;
  int clears = 0;
  std::string answers;
};

struct Term {
  Term(int cols, int rows, LineFeed lf = LineFeed::sameColumn) : t(cols, rows, events, lf) {}
  Term& operator<<(std::string_view bytes) {
    t.feed(bytes);
    return *this;
  }
  // Every row's text, down to the last one shown.
  std::vector<std::string> screen() const {
    std::vector<std::string> rows;
    for (int r = 0; r < t.shownRows(); ++r) rows.push_back(t.rowText(r));
    return rows;
  }
  std::pair<int, int> cursor() const { return {t.cursor().row, t.cursor().col}; }
  Recorder events;
  Terminal t;
};

using Rows = std::vector<std::string>;

}  // namespace skarvell::test
