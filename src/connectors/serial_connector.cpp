// Serial consoles are not built yet; the connector reports so in the pane.
#include "common/text.hpp"
#include "engine/engine.hpp"

namespace skarvell {

void Engine::connectSerial(std::int64_t, const ConnConfig&) {
  emit(framed("[Console] serial consoles are not available in this build"));
}

}  // namespace skarvell
