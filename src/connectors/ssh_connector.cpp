// The SSH connector outside Windows: there is no pseudo console to run the
// OpenSSH client in, so after the user-name check every attempt fails in the
// pane. The Windows build defines these in ssh_connector_win.cpp.
#ifndef _WIN32

#include "common/text.hpp"
#include "connectors/ssh_rules.hpp"
#include "engine/engine.hpp"

namespace skarvell {

void Engine::connectSSH(std::int64_t, const ConnConfig& settings) {
  if (!validSSHUser(settings.User)) {
    emit(framed("[SSH] Enter a valid username."));
    return;
  }
  emit(framed("[SSH] Windows 10 version 1809+ is required for built-in SSH terminals"));
}

void Engine::resizeSSH(int, int) {}

}  // namespace skarvell

#endif
