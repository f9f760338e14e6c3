#include "panes/terminal_input.hpp"

#include <string>

#include "common/text.hpp"
#include "engine/engine.hpp"
#include "ftp/ftp_line_queue.hpp"
#include "panes/ftp_line_editor.hpp"
#include "panes/output_pipeline.hpp"

namespace skarvell {

static_assert(ftpLineQueueRoom == inputQueueRoom,
              "the lines of an FTP pane wait in a queue bounded like the keys of any other pane");

void onTerminalKeys(const std::shared_ptr<terminalTab>& tab, std::string_view text) {
  if (!tab) return;
  if (tab->proto == "FTP") {
    editFtpLine(tab->ftpInput, text,
                {[&](std::string_view echo) { queueOutput(tab, echo); },
                 [&](std::string line) {
                   if (tab->engine) tab->engine->ftpCommand(std::move(line));
                 }});
    return;
  }
  if (!tab->input || !tab->input->tryPush(std::string(text)))
    queueOutput(tab, framed(inputQueueFullNotice));
}

}  // namespace skarvell
