/*
 * Breaks a moment down with localtime_s, whose Windows form takes the result first.
 */
#include "common/local_time.hpp"

namespace skarvell {

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

}  // namespace skarvell
