#pragma once
// A copy of a TrueType/OpenType font file (an sfnt) under another family
// name and without some of its tables, for a font the program registers for
// itself. Bytes only: no system font is touched here.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace skarvell {

using SfntTag = std::array<char, 4>;

// `font` with its name table replaced by one that names the family `family`
// (Regular; at most 31 characters, none of them control characters) and the
// tables tagged in `dropped` left out. Empty when `font` is not one whole
// sfnt whose tables all lie inside it (a collection of fonts is refused).
std::vector<std::uint8_t> renamedSfntWithout(std::span<const std::uint8_t> font, std::u16string_view family,
                                             std::span<const SfntTag> dropped);

}  // namespace skarvell
