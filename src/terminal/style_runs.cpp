#include "terminal/style_runs.hpp"

#include <algorithm>

namespace skarvell::term {
namespace {

// The index of the run holding cell col (runs not empty, runs[0].start 0).
std::size_t runIndex(const std::vector<StyleRun>& runs, int col) {
  const auto after =
      std::upper_bound(runs.begin(), runs.end(), col, [](int c, const StyleRun& r) { return c < r.start; });
  return static_cast<std::size_t>(after - runs.begin()) - 1;
}

// Appends a run to runs being built left to right: one at the same start
// replaces the last, one in the last's style adds nothing.
void push(std::vector<StyleRun>& out, int start, const CellStyle& style) {
  if (!out.empty() && out.back().start == start) out.pop_back();
  if (!out.empty() && out.back().style == style) return;
  out.push_back(StyleRun{start, style});
}

// A row all in the default style keeps no runs.
void normalize(std::vector<StyleRun>& runs) {
  if (runs.size() == 1 && runs[0].style.isDefault()) runs.clear();
}

}  // namespace

CellStyle runStyleAt(const std::vector<StyleRun>& runs, int col) {
  if (runs.empty()) return {};
  return runs[runIndex(runs, col)].style;
}

void restyleRuns(std::vector<StyleRun>& runs, int cols, int from, int to, const CellStyle& style) {
  to = std::min(to, cols);
  if (from >= to) return;
  if (runs.empty()) {
    if (style.isDefault()) return;
    runs.push_back(StyleRun{0, CellStyle{}});
  }
  if (from >= runs.back().start) {
    // Inside the last run, as text written left to right is: no search and
    // nothing moved.
    StyleRun& last = runs.back();
    if (last.style == style) return;
    const CellStyle rest = last.style;
    if (from > last.start) {
      runs.push_back(StyleRun{from, style});
    } else if (runs.size() > 1 && runs[runs.size() - 2].style == style) {
      runs.pop_back();
    } else {
      last.style = style;
    }
    if (to < cols) runs.push_back(StyleRun{to, rest});
    normalize(runs);
    return;
  }
  const std::size_t i = runIndex(runs, from);
  const std::size_t j = runIndex(runs, to - 1);
  // What replaces runs i..j: the part of run i before `from`, the new run,
  // and the part of run j from `to` on.
  StyleRun put[3];
  std::size_t k = 0;
  if (runs[i].start < from) put[k++] = runs[i];
  put[k++] = StyleRun{from, style};
  if (to < cols && (j + 1 == runs.size() || runs[j + 1].start > to)) put[k++] = StyleRun{to, runs[j].style};
  const std::size_t old = j - i + 1;
  if (k < old) {
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i + k), runs.begin() + static_cast<std::ptrdiff_t>(j + 1));
  } else if (k > old) {
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(j + 1), k - old, StyleRun{});
  }
  std::copy(put, put + k, runs.begin() + static_cast<std::ptrdiff_t>(i));
  // Only the edges of what was put can meet a run in the same style.
  const std::size_t first = std::max<std::size_t>(i, 1);
  for (std::size_t at = std::min(i + k, runs.size() - 1); at >= first; --at) {
    if (runs[at].style == runs[at - 1].style) runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(at));
  }
  normalize(runs);
}

void insertRunCells(std::vector<StyleRun>& runs, int cols, int col, int n, const CellStyle& fill) {
  n = std::min(n, cols - col);
  if (n <= 0 || (runs.empty() && fill.isDefault())) return;
  if (runs.empty()) runs.push_back(StyleRun{0, CellStyle{}});
  const CellStyle moved = runStyleAt(runs, col);
  std::vector<StyleRun> out;
  out.reserve(runs.size() + 2);
  for (const StyleRun& r : runs) {
    if (r.start < col) push(out, r.start, r.style);
  }
  push(out, col, fill);
  if (col + n < cols) push(out, col + n, moved);
  for (const StyleRun& r : runs) {
    if (r.start > col && r.start + n < cols) push(out, r.start + n, r.style);
  }
  runs = std::move(out);
  normalize(runs);
}

void deleteRunCells(std::vector<StyleRun>& runs, int cols, int col, int n, const CellStyle& fill) {
  n = std::min(n, cols - col);
  if (n <= 0 || (runs.empty() && fill.isDefault())) return;
  if (runs.empty()) runs.push_back(StyleRun{0, CellStyle{}});
  std::vector<StyleRun> out;
  out.reserve(runs.size() + 2);
  for (const StyleRun& r : runs) {
    if (r.start < col) push(out, r.start, r.style);
  }
  if (col + n < cols) push(out, col, runStyleAt(runs, col + n));
  for (const StyleRun& r : runs) {
    if (r.start > col + n) push(out, r.start - n, r.style);
  }
  push(out, cols - n, fill);
  runs = std::move(out);
  normalize(runs);
}

void fitRuns(std::vector<StyleRun>& runs, int oldCols, int newCols) {
  if (runs.empty()) return;
  if (newCols < oldCols) {
    while (!runs.empty() && runs.back().start >= newCols) runs.pop_back();
  } else if (newCols > oldCols && !runs.back().style.isDefault()) {
    runs.push_back(StyleRun{oldCols, CellStyle{}});
  }
  normalize(runs);
}

int styledShownEnd(const ScreenRow& row) {
  int end = static_cast<int>(row.cells.size());
  for (std::size_t i = row.styles.size(); i-- > 0;) {
    if (showsOnBlank(row.styles[i].style)) return end;
    end = row.styles[i].start;
  }
  return 0;
}

}  // namespace skarvell::term
