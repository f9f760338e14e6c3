#pragma once
// SGR (CSI ... m): the pen's rendition changed by a control sequence's
// parameters, colon sub-parameters included.
#include "terminal/cell_style.hpp"
#include "terminal/vt_parser.hpp"

namespace skarvell::term {

void applySgr(CellStyle& pen, const VtParser& sequence);

}  // namespace skarvell::term
