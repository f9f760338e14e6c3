#include "common/reader_turn.hpp"

namespace skarvell {

std::mutex& readerTurn() {
  // Never destroyed: readers may still be at work while the program ends.
  static std::mutex* turn = new std::mutex;
  return *turn;
}

}  // namespace skarvell
