#include "desktop/pane_reconnect_win.hpp"

#include "common/text.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_grid.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

const std::shared_ptr<terminalTab>* paneAt(int paneIndex) {
  if (paneIndex < 0 || static_cast<std::size_t>(paneIndex) >= tabs.size()) return nullptr;
  return &tabs[static_cast<std::size_t>(paneIndex)];
}

}  // namespace

bool canReconnect(const terminalTab& pane) {
  return !pane.closed.load() && pane.engine != nullptr &&
         pane.engine->state() == SessionState::ended;
}

void reconnectPane(MainWindowState& state, int paneIndex) {
  const std::shared_ptr<terminalTab>* pane = paneAt(paneIndex);
  if (pane == nullptr || !canReconnect(**pane)) return;
  // The settings are those of the last connection, the FTP password with
  // them: it lives in the engine's memory for the pane's life and nowhere else.
  ConnConfig settings = (*pane)->engine->settings();
  // The pane may have changed size since: the new session starts in the present one.
  const CellSize size =
      paneCharacters(static_cast<int>(tabs.size()), state.clientWidth, state.clientHeight, gridMetrics(state));
  settings.Cols = size.cols;
  settings.Rows = size.rows;
  // The name the last session's peer gave its window is not the new one's.
  if ((*pane)->term) (*pane)->term->forgetDeviceTitle();
  queueOutput(*pane, framed("[Reconnecting]"));
  (*pane)->engine->connect(settings, findProtocol(settings.Protocol));
}

void reconnectFromKeys(MainWindowState& state, int paneIndex) {
  const std::shared_ptr<terminalTab>* pane = paneAt(paneIndex);
  if (pane == nullptr || (*pane)->closed.load() || (*pane)->engine == nullptr) return;
  switch ((*pane)->engine->state()) {
    case SessionState::ended:
      reconnectPane(state, paneIndex);
      break;
    case SessionState::live:
      queueOutput(*pane, framed("[Reconnect] Still connected; Disconnect first."));
      break;
    case SessionState::connecting:
      queueOutput(*pane, framed("[Reconnect] Still connecting."));
      break;
    case SessionState::idle:
      break;
  }
}

}  // namespace skarvell
