/*
 * Builds an engine and its pane so that text from the engine's two callbacks reaches the pane's
 * output queue, marked as program or peer text.
 */
#include "panes/pane_connection.hpp"

#include <string_view>
#include <utility>

#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {

std::shared_ptr<terminalTab> makePane(const ConnConfig& settings, std::string title) {
  // The callbacks are needed before the pane exists, so they share this slot; until it is filled,
  // lock() gives null and the text is dropped.
  auto slot = std::make_shared<std::weak_ptr<terminalTab>>();
  auto engine = Engine::create(
      [slot](std::string_view text) {
        if (auto tab = slot->lock()) queueOutput(tab, text, OutputOrigin::program);
      },
      [slot](std::string_view text) {
        if (auto tab = slot->lock()) queueOutput(tab, text, OutputOrigin::peer);
      });
  auto tab = settings.Cols > 0 && settings.Rows > 0
                 ? makeTerminalTab(engine, std::move(title), settings.Protocol, settings.Cols, settings.Rows)
                 : makeTerminalTab(engine, std::move(title), settings.Protocol);
  *slot = tab;  // set before any task of the engine starts
  return tab;
}

}  // namespace skarvell
