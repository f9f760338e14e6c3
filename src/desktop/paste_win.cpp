#include "desktop/paste_win.hpp"

#include <algorithm>
#include <string>

#include "desktop/paste_question_win.hpp"
#include "desktop/paste_status_win.hpp"
#include "desktop/terminal_keys_win.hpp"
#include "panes/pane_paste.hpp"
#include "panes/paste_text.hpp"
#include "panes/type_to_all.hpp"

namespace skarvell {
namespace {

TypeToAll::Panes targetsOf(MainWindowState* state, const std::shared_ptr<terminalTab>& tab) {
  return state != nullptr ? state->typing.targetsFor(tab) : TypeToAll::Panes{tab};
}

}  // namespace

void pasteClipboard(MainWindowState* state, const std::shared_ptr<terminalTab>& tab) {
  const HWND owner = state != nullptr ? state->window : nullptr;
  const std::string cleaned = cleanPaste(clipboardText(owner));
  if (cleaned.empty()) return;
  TypeToAll::Panes targets = targetsOf(state, tab);
  // A pane that asked for bracketed paste takes many lines as one paste of
  // its own; any other would run them as typed commands, so the user says.
  const bool unbracketed = std::any_of(targets.begin(), targets.end(),
                                       [](const auto& pane) { return !pane->bracketedPaste.load(); });
  if (unbracketed && pasteHasManyLines(cleaned)) {
    if (!askToPaste(owner, cleaned, targets.size())) return;
    // Panes may have closed while the box was open.
    std::erase_if(targets, [](const auto& pane) { return pane->closed.load(); });
  }
  const HFONT font = state != nullptr ? state->uiFont.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const auto& pane : targets)
    if (queuePaste(pane, cleaned) && pane->paste.pending()) showPasteStatus(pane, font);
}

bool stopPastesByEscape(MainWindowState* state, const std::shared_ptr<terminalTab>& tab) {
  bool stopped = false;
  for (const auto& pane : targetsOf(state, tab)) stopped = pane->paste.stop() || stopped;
  return stopped;
}

}  // namespace skarvell
