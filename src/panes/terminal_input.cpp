#include "panes/terminal_input.hpp"

#include <string>

#include "common/text.hpp"
#include "engine/engine.hpp"
#include "ftp/ftp_line_queue.hpp"
#include "panes/ftp_line_editor.hpp"
#include "panes/output_pipeline.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {

static_assert(ftpLineQueueRoom == inputQueueRoom,
              "the lines of an FTP pane wait in a queue bounded like the keys of any other pane");

void onTerminalKeys(const std::shared_ptr<terminalTab>& tab, std::string_view text) {
  if (!tab) return;
  const ProtocolRow* row = findProtocol(tab->proto);
  if (row != nullptr && row->editsLines) {
    // A finished line goes to the row's send at once, where a key gets to
    // later by way of the input worker and the engine: the session's own FIFO
    // stands in for the pane's input queue, and the row says in the pane what
    // went wrong.
    editFtpLine(tab->ftpInput, text,
                {[&](std::string_view echo) { queueOutput(tab, echo, OutputOrigin::peer); },
                 [&](std::string line) {
                   if (tab->engine) row->send(*tab->engine, line);
                 }});
    return;
  }
  if (!tab->input || !tab->input->tryPush(std::string(text)))
    queueOutput(tab, framed(inputQueueFullNotice));
}

}  // namespace skarvell
