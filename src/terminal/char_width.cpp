#include "terminal/char_width.hpp"

#include <algorithm>
#include <cstddef>

namespace skarvell::term {
namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "char_width_table.inc"

template <std::size_t N>
bool inRanges(const CodeRange (&ranges)[N], char32_t c) {
  // Binary search for the first range that ends at or after c: the only
  // one that can hold it.
  std::size_t lo = 0;
  std::size_t hi = N;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (ranges[mid].last < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < N && ranges[lo].first <= c;
}

}  // namespace

const char32_t kFirstOddWidth = std::min(kZeroWidthRanges[0].first, kWideRanges[0].first);

int charWidthLookup(char32_t c) {
  // Marks first: a few combining marks sit inside wide blocks (the kana
  // voicing marks) and still take no column of their own.
  if (inRanges(kZeroWidthRanges, c)) return 0;
  if (inRanges(kWideRanges, c)) return 2;
  return 1;
}

}  // namespace skarvell::term
