#pragma once
// The calendar time of a moment in the user's time zone, through each
// platform's thread-safe call.
#include <ctime>

namespace skarvell {

std::tm localTime(std::time_t when);

}  // namespace skarvell
