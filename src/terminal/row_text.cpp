#include "terminal/row_text.hpp"

#include "common/text.hpp"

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

void appendRowText(const ScreenRow& row, int end, std::string& out) {
  const std::uint32_t* cells = row.cells.data();
  if (row.ascii) {
    const std::size_t at = out.size();
    const int size = static_cast<int>(row.cells.size());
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
        if (m.col == i) {
          for (char32_t mark : m.marks) appendUtf8(out, mark);
          break;
        }
      }
    }
  }
}

}  // namespace skarvell::term
