#include "panes/pane_break.hpp"

#include "common/text.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/terminal_input.hpp"

namespace skarvell {

bool canSendBreak(const terminalTab& pane) {
  if (pane.closed.load() || !pane.engine || pane.engine->state() != SessionState::live) return false;
  const ProtocolRow* row = pane.engine->protocol();
  return row != nullptr && row->sendBreak != nullptr;
}

void queueBreak(const std::shared_ptr<terminalTab>& pane) {
  if (!pane || !canSendBreak(*pane)) return;
  if (!pane->input || !pane->input->tryPush(PaneInput(PaneInput::Kind::breakSignal, {})))
    queueOutput(pane, framed(inputQueueFullNotice));
}

void breakFrom(const TypeToAll& typing, const std::shared_ptr<terminalTab>& source) {
  for (const auto& pane : typing.targetsFor(source)) queueBreak(pane);
}

}  // namespace skarvell
