#include "panes/pane_workers.hpp"

#include "common/task.hpp"
#include "common/text.hpp"
#include "common/unexpected.hpp"
#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/pane_paste.hpp"

namespace skarvell {

void terminalInputWorker(std::shared_ptr<terminalTab> tab) {
  // The queue keeps the done signal the pane had when the worker started.
  const std::shared_ptr<InputQueue> input = tab->input;
  const std::shared_ptr<Engine> engine = tab->engine;
  while (auto item = input->pop()) {
    const Error err = item->kind == PaneInput::Kind::paste         ? sendPasteItem(*tab, *engine, item->text)
                      : item->kind == PaneInput::Kind::breakSignal ? engine->sendBreak()
                                                                   : engine->send(item->text);
    if (err && !tab->closed.load()) queueOutput(tab, framed("[Input] " + err.text()));
  }
}

void terminalResizeWorker(std::shared_ptr<terminalTab> tab) {
  const std::shared_ptr<ResizeQueue> resize = tab->resize;
  const std::shared_ptr<Engine> engine = tab->engine;
  while (auto size = resize->pop()) {
    if (!tab->closed.load()) engine->resize(size->cols, size->rows);
  }
}

void startPaneWorkers(const std::shared_ptr<terminalTab>& tab) {
  try {
    startTask([tab] { terminalInputWorker(tab); });
    startTask([tab] { terminalResizeWorker(tab); });
  } catch (...) {
    markClosed(*tab);
    throw;
  }
}

void disconnectInTask(const std::shared_ptr<Engine>& engine) {
  if (!engine) return;
  try {
    // The captured copy keeps the engine alive until disconnect returns, even if the pane lets go
    // first.
    startTask([engine] { engine->disconnect(); });
  } catch (...) {
    reportCurrentException("Unable to disconnect");
  }
}

}  // namespace skarvell
