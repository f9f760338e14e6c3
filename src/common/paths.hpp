#pragma once
#include <string>
#include <string_view>

namespace skarvell {

// folder + the platform's separator + name (no second separator when the
// folder already ends with one).
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace skarvell
