#include "terminal/row_text.hpp"

#include <algorithm>
#include <cstring>

#include "common/text.hpp"
#include "terminal/style_marks.hpp"
#include "terminal/style_runs.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skarvell::term {

int rowTextEnd(const ScreenRow& row, bool spacesAreBlank) {
  int end = row.used;
  const std::uint32_t* cells = row.cells.data();
  while (end > 0 && (cells[end - 1] == 0 || (spacesAreBlank && cells[end - 1] == ' '))) --end;
  return end;
}

int rowShownEnd(const ScreenRow& row, bool spacesAreBlank) {
  const int textEnd = rowTextEnd(row, spacesAreBlank);
  // Only a run reaching past the text can take the end further: the runs
  // are looked at from the row's end back to the text's (a coloured
  // listing's row holds a run or two per name, all inside the text).
  int end = static_cast<int>(row.cells.size());
  for (std::size_t i = row.styles.size(); i-- > 0 && end > textEnd;) {
    if (showsOnBlank(row.styles[i].style)) return end;
    end = row.styles[i].start;
  }
  return textEnd;
}

void appendRowText(const ScreenRow& row, int from, int end, std::string& out) {
  if (from >= end) return;
  const std::uint32_t* cells = row.cells.data() + from;
  const int size = static_cast<int>(row.cells.size()) - from;
  end -= from;
  if (row.ascii && end < 16) {
    // A short piece (a name between colour changes): no room made first.
    char piece[16];
    for (int i = 0; i < end; ++i) piece[i] = static_cast<char>(cells[i] == 0 ? ' ' : cells[i]);
    out.append(piece, static_cast<std::size_t>(end));
    return;
  }
  if (row.ascii) {
    const std::size_t at = out.size();
    // Room for the last block of sixteen to run past the end: the cells
    // are there, and the text is cut back after.
    out.resize(at + static_cast<std::size_t>(end) + 16);
    char* dst = out.data() + at;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen cells at a time: ASCII values survive the saturating packs,
    // and blank cells become spaces.
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi8(' ');
    for (; i < end && i + 16 <= size; i += 16) {
      const auto* src = reinterpret_cast<const __m128i*>(cells + i);
      const __m128i lo = _mm_packs_epi32(_mm_loadu_si128(src), _mm_loadu_si128(src + 1));
      const __m128i hi = _mm_packs_epi32(_mm_loadu_si128(src + 2), _mm_loadu_si128(src + 3));
      __m128i bytes = _mm_packus_epi16(lo, hi);
      bytes = _mm_or_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, zero), space));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
    }
#endif
    for (; i < end; ++i) dst[i] = static_cast<char>(cells[i] == 0 ? ' ' : cells[i]);
    out.resize(at + static_cast<std::size_t>(end));
    return;
  }
  for (int i = 0; i < end; ++i) {
    const std::uint32_t v = cells[i];
    if (v == kWideRight) continue;
    const char32_t c = v & kCodeMask;
    appendUtf8(out, c == 0 ? U' ' : c);
    if (v & kHasMarks) {
      for (const CellMarks& m : row.marks) {
        if (m.col == from + i) {
          for (char32_t mark : m.marks) appendUtf8(out, mark);
          break;
        }
      }
    }
  }
}

const char* MarkCache::get(const CellStyle& style) {
  // Direct-mapped by a hash of the style: one look, and a collision only
  // costs making the mark again.
  const std::uint32_t hash = (style.fg.value * 0x9E3779B1u) ^ (style.bg.value * 0x85EBCA77u) ^ (style.flags * 0xC2B2AE3Du);
  Entry& e = entries_[hash >> (32 - kBits)];
  if (!e.made || !(e.style == style)) {
    std::string mark;
    appendStyleMark(mark, style);
    std::copy(mark.begin(), mark.end(), e.bytes);
    e.style = style;
    e.made = true;
  }
  return e.bytes;
}

void appendStyledRowText(const ScreenRow& row, int end, std::string& out, CellStyle& current, MarkCache& marks,
                         RowLook look) {
  const std::vector<StyleRun>& runs = row.styles;
  if (row.ascii && look.cursorCol < 0 && !look.reversed) {
    // The history's common case: room made once for the text and a mark
    // per run, then filled in place.
    const std::size_t at = out.size();
    // Slack for the last eight cells copied at once to run past the end.
    out.resize(at + static_cast<std::size_t>(end) + markSize * (runs.size() + 1) + 8);
    char* dst = out.data() + at;
    const int size = static_cast<int>(row.cells.size());
    for (std::size_t i = 0; i < runs.size() || (i == 0 && end > 0); ++i) {
      const int from = runs.empty() ? 0 : runs[i].start;
      if (from >= end) break;
      const int to = i + 1 < runs.size() ? std::min(runs[i + 1].start, end) : end;
      const CellStyle style = runs.empty() ? CellStyle{} : runs[i].style;
      if (!(style == current)) {
        std::memcpy(dst, marks.get(style), markSize);
        dst += markSize;
        current = style;
      }
      int c = from;
#if defined(__SSE2__)
      // Eight cells at a time, as appendRowText does sixteen; only what
      // belongs to the run counts.
      const __m128i zero = _mm_setzero_si128();
      const __m128i space = _mm_set1_epi8(' ');
      while (c < to && c + 8 <= size) {
        const auto* src = reinterpret_cast<const __m128i*>(row.cells.data() + c);
        const __m128i words = _mm_packs_epi32(_mm_loadu_si128(src), _mm_loadu_si128(src + 1));
        __m128i bytes = _mm_packus_epi16(words, words);
        bytes = _mm_or_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, zero), space));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
        const int k = std::min(8, to - c);
        dst += k;
        c += k;
      }
#endif
      for (; c < to; ++c) {
        const std::uint32_t v = row.cells[static_cast<std::size_t>(c)];
        *dst++ = static_cast<char>(v == 0 ? ' ' : v);
      }
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return;
  }
  std::size_t run = 0;
  for (int c = 0; c < end;) {
    while (run + 1 < runs.size() && runs[run + 1].start <= c) ++run;
    CellStyle style = runs.empty() ? CellStyle{} : runs[run].style;
    int next = run + 1 < runs.size() ? std::min(runs[run + 1].start, end) : end;
    if (c == look.cursorCol) {
      style.flags |= cursorCell;
      next = c + 1;
    } else if (c < look.cursorCol && next > look.cursorCol) {
      next = look.cursorCol;
    }
    if (look.reversed) style.flags ^= reverse;
    const std::size_t before = out.size();
    const bool marked = !(style == current);
    if (marked) marks.append(out, style);
    const std::size_t textAt = out.size();
    appendRowText(row, c, next, out);
    if (out.size() == textAt) {
      out.resize(before);  // only the right half of a wide character: no mark for nothing
    } else if (marked) {
      current = style;
    }
    c = next;
  }
}

}  // namespace skarvell::term
