// Connectors that this build does not contain report so in the pane.
#include "common/text.hpp"
#include "engine/engine.hpp"

namespace skarvell {

void Engine::connectSerial(std::int64_t, const ConnConfig&) {
  emit(framed("[Console] serial consoles are not available in this build"));
}

void Engine::connectSSH(std::int64_t, const ConnConfig&) {
  emit(framed("[SSH] SSH sessions are not available in this build"));
}

void Engine::resizeSSH(int, int) {}

void Engine::connectFTP(std::int64_t, const ConnConfig&) {
  emit(framed("[FTP] FTP sessions are not available in this build"));
}

void Engine::ftpCommand(std::string) { emit(framed("[FTP] Not connected.")); }

}  // namespace skarvell
