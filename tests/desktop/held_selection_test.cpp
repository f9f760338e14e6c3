/*
 * Checks how afterChange carries a selection through one text change, in which the characters from
 * `from` up to but not including `to` give way to `inserted` new ones.
 */
#include "desktop/held_selection.hpp"

#include <gtest/gtest.h>

namespace skarvell {
namespace {

// A change before the selection shifts it by inserted - (to - from): replacing 2 to 6 by 9 gives
// +5. Touching either end keeps it; reaching inside drops it.
TEST(HeldSelection, MovesWithTheTextBeforeItAndGoesWithItsOwn) {
  const HeldSelection held{10, 20};
  const struct {
    const char* what;
    std::size_t from, to, inserted;
    std::optional<HeldSelection> after;
  } cases[] = {
      {"insert before", 3, 3, 5, HeldSelection{15, 25}},
      {"insert at its start", 10, 10, 2, HeldSelection{12, 22}},
      {"delete the front up to it", 0, 10, 0, HeldSelection{0, 10}},
      {"replace before by more", 2, 6, 9, HeldSelection{15, 25}},
      {"insert at its end", 20, 20, 4, held},
      {"replace after", 25, 40, 1, held},
      {"append", 30, 30, 100, held},
      {"delete the front into it", 0, 11, 0, std::nullopt},
      {"replace across its end", 19, 30, 3, std::nullopt},
      {"insert inside", 15, 15, 1, std::nullopt},
      {"replace all of it", 10, 20, 10, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(afterChange(held, c.from, c.to, c.inserted), c.after) << c.what;
}

}  // namespace
}  // namespace skarvell
