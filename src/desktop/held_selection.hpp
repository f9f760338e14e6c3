#pragma once
// A user's selection in a pane view, kept across the changes output makes
// to the view (each of which moves the view's own selection): it moves with
// the text before it and goes only when its own text is replaced. Positions
// are view characters. Portable.
#include <cstddef>
#include <optional>

namespace skarvell {

struct HeldSelection {
  std::size_t from = 0, to = 0;  // from < to
  friend constexpr bool operator==(HeldSelection a, HeldSelection b) { return a.from == b.from && a.to == b.to; }
};

// The selection after the characters [from, to) were replaced by `inserted`
// characters: shifted when the change ends at or before its start, the same
// when the change starts at or after its end, else gone (its text, or text
// inside it, changed).
constexpr std::optional<HeldSelection> afterChange(HeldSelection held, std::size_t from, std::size_t to,
                                                   std::size_t inserted) {
  if (to <= held.from) return HeldSelection{held.from - (to - from) + inserted, held.to - (to - from) + inserted};
  if (from >= held.to) return held;
  return std::nullopt;
}

// A view position after the same change: shifted when the change ends at or
// before it, the same when the change starts at or after it, else the
// change's start (the text it stood in went).
constexpr std::size_t positionAfterChange(std::size_t at, std::size_t from, std::size_t to, std::size_t inserted) {
  if (to <= at) return at - (to - from) + inserted;
  if (from >= at) return at;
  return from;
}

}  // namespace skarvell
