#include "panes/pane_paste.hpp"

#include "engine/engine.hpp"
#include "panes/output_pipeline.hpp"
#include "panes/paste_text.hpp"
#include "panes/terminal_input.hpp"
#include "common/text.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {

bool pacesPaste(const terminalTab& pane, std::string_view text) {
  return isLocalLine(pane.proto) && pastePieces(text).size() > 1;
}

bool queuePaste(const std::shared_ptr<terminalTab>& tab, std::string_view cleaned) {
  if (!tab || cleaned.empty()) return false;
  const ProtocolRow* row = findProtocol(tab->proto);
  if (row != nullptr && row->editsLines) {
    onTerminalKeys(tab, cleaned);
    return true;
  }
  std::string text = pasteForm(cleaned, tab->bracketedPaste.load());
  const bool paced = pacesPaste(*tab, text);
  if (!tab->input || !tab->input->tryPush(PaneInput{PaneInput::Kind::paste, std::move(text)})) {
    queueOutput(tab, framed(inputQueueFullNotice));
    return false;
  }
  // Counted once queued: the worker numbers the paced pastes it takes the same way.
  if (paced) tab->paste.queued.fetch_add(1);
  return true;
}

Error sendPasteItem(terminalTab& tab, Engine& engine, const std::string& text) {
  // Cut once: the pieces say both whether it is paced and what goes out.
  const std::vector<std::string> pieces = isLocalLine(tab.proto) ? pastePieces(text) : std::vector<std::string>{};
  if (pieces.size() < 2) return engine.send(text);
  PasteState& paste = tab.paste;
  const std::uint64_t number = paste.finished.load() + 1;
  paste.lines.store(pieces.size());
  Error failure;
  sendPaced(
      pieces,
      [&](std::string_view piece) {
        failure = engine.send(piece);
        return !failure;
      },
      paste.peer,
      [&] { return tab.closed.load() || (tab.done && tab.done->signalled()) || paste.stopUpTo.load() >= number; },
      [&](std::size_t line) { paste.line.store(line); });
  paste.line.store(0);
  paste.lines.store(0);
  paste.finished.store(number);
  return failure;
}

}  // namespace skarvell
