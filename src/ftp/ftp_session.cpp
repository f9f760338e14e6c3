// The FTP session is not built yet; the connector reports so in the pane.
#include "common/text.hpp"
#include "engine/engine.hpp"

namespace skarvell {

void Engine::connectFTP(std::int64_t, const ConnConfig&) {
  emit(framed("[FTP] FTP sessions are not available in this build"));
}

void Engine::ftpCommand(std::string) { emit(framed("[FTP] Not connected.")); }

}  // namespace skarvell
