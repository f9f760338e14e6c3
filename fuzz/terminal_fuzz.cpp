// Feeds our terminal and libvterm the same input, shaped by the grammar of the
// sequences our terminal honours with some noise between, and compares what
// they show, text and renditions, as the differential test does (same
// deliberate departures). Our
// terminal is fed in three pieces cut where the input says. A second copy of
// ours is resized (and sometimes reset for local text) part way. Both are
// checked for invariants: cursor on the screen, shownRows() in 1..rows and
// down to the cursor, every row's text valid UTF-8, wide characters whole.
//
// Input: 8 bytes of set-up (size, cuts, the resize point and size), then
// the choices the grammar makes.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/vt_grammar.hpp"
#include "support/vterm_oracle.hpp"
#include "terminal/terminal.hpp"

namespace {

// The checks below loop over every cell: without coverage feedback, which
// would only make the fuzzer chase the checks' own branches.
#define SKARVELL_NO_COVERAGE __attribute__((no_sanitize("coverage")))

SKARVELL_NO_COVERAGE bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xc2 && c <= 0xdf) { n = 1; cp = c & 0x1f; }
    else if (c >= 0xe0 && c <= 0xef) { n = 2; cp = c & 0x0f; }
    else if (c >= 0xf0 && c <= 0xf4) { n = 3; cp = c & 0x07; }
    else return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3f);
    }
    const char32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n + 1;
  }
  return true;
}

void fail(const char* what, int cols, int rows, const skarvell::vtgrammar::Input& in) {
  std::fprintf(stderr, "terminal_fuzz: %s at %dx%d\ninput: \"%s\"\n", what, cols, rows,
               skarvell::vtgrammar::escaped(in.ours).c_str());
  std::abort();
}

SKARVELL_NO_COVERAGE void checkInvariants(const skarvell::Terminal& t, int cols, int rows,
                                          const skarvell::vtgrammar::Input& in) {
  if (t.cols() != cols || t.rows() != rows) fail("size", cols, rows, in);
  const auto cur = t.cursor();
  if (cur.row < 0 || cur.row >= rows || cur.col < 0 || cur.col >= cols) fail("cursor off the screen", cols, rows, in);
  const int shown = t.shownRows();
  if (shown < 1 || shown > rows || shown <= cur.row) fail("shownRows", cols, rows, in);
  for (int r = 0; r < rows; ++r) {
    if (!validUtf8(t.rowText(r))) fail("rowText not UTF-8", cols, rows, in);
    (void)t.rowContinues(r);
    int before = 1;  // the width of the cell to the left
    for (int c = 0; c < cols; ++c) {
      const int width = t.cell(r, c).width;
      if ((width == 0) != (before == 2)) fail("a wide character without its right half", cols, rows, in);
      before = width;
    }
    if (before == 2) fail("a wide character in the last column", cols, rows, in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const int cols = 1 + (data[0] | data[1] << 8) % 200;
  const int rows = 1 + data[2] % 60;
  skarvell::vtgrammar::ByteChoices choices(data + 8, size - 8);
  skarvell::vtgrammar::Generator generator(choices, cols, rows, /*noise=*/true);
  std::vector<skarvell::vtgrammar::Input> tokens;
  for (std::size_t length = 0; !choices.empty() && length < 16384;) {
    tokens.push_back(generator.token());
    length += tokens.back().ours.size();
  }
  const skarvell::vtgrammar::Input in = skarvell::vtgrammar::joined(std::move(tokens));
  const std::string_view all = in.ours;
  const std::size_t cutA = all.size() * data[3] / 256;
  const std::size_t cutB = cutA + (all.size() - cutA) * data[4] / 256;

  skarvell::oracle::RecordingEvents events;
  skarvell::Terminal ours(cols, rows, events);
  ours.feed(all.substr(0, cutA));
  ours.feed(all.substr(cutA, cutB - cutA));
  ours.feed(all.substr(cutB));
  checkInvariants(ours, cols, rows, in);

  skarvell::oracle::Reference ref(cols, rows);
  ref.feed(in.oracle);
  const std::string diff =
      compare(skarvell::oracle::snapshotOf(ours, events), ref.snapshot(), skarvell::oracle::optionsFor(in.ours));
  if (!diff.empty()) {
    std::fprintf(stderr, "%s", diff.c_str());
    fail("screens differ", cols, rows, in);
  }

  const std::size_t resizeAt = all.size() * data[5] / 256;
  const int newCols = 1 + data[6] % 200;
  const int newRows = 1 + data[7] % 60;
  skarvell::oracle::RecordingEvents resizedEvents;
  skarvell::Terminal resized(cols, rows, resizedEvents);
  resized.feed(all.substr(0, resizeAt));
  resized.resize(newCols, newRows);
  checkInvariants(resized, newCols, newRows, in);
  if (data[5] & 1) resized.resetForLocalText();
  resized.feed(all.substr(resizeAt));
  checkInvariants(resized, newCols, newRows, in);
  return 0;
}
