#include "desktop/pane_reconnect_win.hpp"

#include "common/text.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {

bool canReconnect(const terminalTab& pane) { return !pane.closed.load() && pane.engine != nullptr; }

void reconnectPane(MainWindowState&, int paneIndex) {
  if (paneIndex < 0 || static_cast<std::size_t>(paneIndex) >= tabs.size()) return;
  const std::shared_ptr<terminalTab>& pane = tabs[static_cast<std::size_t>(paneIndex)];
  if (!canReconnect(*pane)) return;
  const ConnConfig settings = pane->engine->settings();
  queueOutput(pane, framed("[Reconnecting]"));
  pane->engine->connect(settings, findProtocol(settings.Protocol));
}

}  // namespace skarvell
