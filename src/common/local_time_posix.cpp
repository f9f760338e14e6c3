/*
 * Breaks a moment down with localtime_r, which fills the caller's own tm.
 */
#include "common/local_time.hpp"

namespace skarvell {

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

}  // namespace skarvell
