#include "common/paths.hpp"

namespace skarvell {

const char pathSeparator = '/';

}  // namespace skarvell
