#pragma once
// One hand-over from a pane's user-interface side to its input worker, in
// the order the user made them: keys (and the terminal's answers) go out as
// they are; a paste goes out by the pane's paste rules; a break asks the
// connection for a break signal where its protocol has one.
#include <string>
#include <utility>

namespace skarvell {

struct PaneInput {
  enum class Kind { keys, paste, breakSignal };

  // Keys, the common case, convert from their text.
  PaneInput(std::string keys) : text(std::move(keys)) {}  // NOLINT(google-explicit-constructor)
  PaneInput(const char* keys) : text(keys) {}              // NOLINT(google-explicit-constructor)
  PaneInput(Kind k, std::string t) : kind(k), text(std::move(t)) {}

  Kind kind = Kind::keys;
  std::string text;
};

}  // namespace skarvell
