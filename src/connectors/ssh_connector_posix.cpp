#include "common/text.hpp"
#include "connectors/ssh_connector.hpp"
#include "connectors/ssh_rules.hpp"

namespace skarvell {

// Outside Windows there is no pseudo console to run the OpenSSH client in, so
// after the user-name check every attempt fails in the pane. The Windows
// build defines connectSSH in ssh_connector_win.cpp.
void connectSSH(Engine& engine, std::int64_t, const ConnConfig& settings) {
  if (!validSSHUser(settings.User)) {
    engine.emit(framed("[SSH] Enter a valid username."));
    return;
  }
  engine.emit(framed("[SSH] Windows 10 version 1809+ is required for built-in SSH terminals"));
}

}  // namespace skarvell
