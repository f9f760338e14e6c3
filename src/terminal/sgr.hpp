#pragma once
// SGR (CSI ... m): the pen's rendition changed by a control sequence's
// parameters, colon sub-parameters included.
#include <cstdint>

#include "terminal/cell_style.hpp"
#include "terminal/vt_parser.hpp"

namespace skarvell::term {

void applySgr(CellStyle& pen, const VtParser& sequence);

// The common SGR (plain numbers and semicolons, no 38 or 48, no more than
// the parser keeps) read and applied straight from the bytes after ESC [:
// returns the byte after its final m, or nullptr with the pen untouched
// for anything else, which then goes the usual way.
const std::uint8_t* applyPlainSgr(const std::uint8_t* p, const std::uint8_t* end, CellStyle& pen);

}  // namespace skarvell::term
