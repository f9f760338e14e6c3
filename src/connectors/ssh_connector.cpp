// SSH panes are not built yet; the connector reports so in the pane.
#include "common/text.hpp"
#include "engine/engine.hpp"

namespace skarvell {

void Engine::connectSSH(std::int64_t, const ConnConfig&) {
  emit(framed("[SSH] SSH sessions are not available in this build"));
}

void Engine::resizeSSH(int, int) {}

}  // namespace skarvell
