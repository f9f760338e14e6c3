// The SSH connector: runs the Windows OpenSSH client inside a pseudo console
// and attaches the session as the engine's stream. The program never sees the
// password; the client asks for it in the pane.
#include <windows.h>

#include <array>

#include "common/task.hpp"
#include "common/text.hpp"
#include "connectors/ssh_command_line.hpp"
#include "connectors/ssh_rules.hpp"
#include "connectors/system_folders_win.hpp"
#include "connectors/win_pty.hpp"
#include "connectors/win_pty_text.hpp"
#include "connectors/ssh_connector.hpp"

namespace skarvell {
namespace {

bool fileExists(const std::string& path) {
  const Result<std::wstring> wide = utf16ForCall(path);
  return !wide.err && GetFileAttributesW(wide.value.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void sshReader(std::shared_ptr<winPTY> session, std::shared_ptr<Engine> engine, std::int64_t gen) {
  std::array<char, 16384> buffer;
  Error err;
  for (;;) {
    const IoResult r = session->Read(buffer);
    if (r.count > 0 && engine->active(gen))
      engine->emitReceived(std::string_view(buffer.data(), r.count));
    if (r.err) {
      err = r.err;
      break;
    }
  }
  // Nothing reads the session any more: it is over for the pane.
  engine->ended(gen);
  // The end of the output is also the end of the session once the client has
  // ended by itself (the remote shell exited, the connection dropped): the
  // pane says so instead of looking alive. After a Disconnect the generation
  // is stale and nothing is shown.
  const bool ended = !err.isEof() || session->clientHasEnded();
  if (ended && engine->active(gen)) engine->emit(framed("[SSH] Session ended."));
}

}  // namespace

void connectSSH(Engine& engine, std::int64_t gen, const ConnConfig& settings) {
  if (!validSSHUser(settings.User)) {
    engine.emit(framed("[SSH] Enter a valid username."));
    return;
  }
  // The client is the system's own, found from the Windows folder as the
  // system reports it; without that folder there is no client to run.
  const std::string windows =
      engine.options().windowsFolder.empty() ? windowsFolder() : engine.options().windowsFolder;
  const std::string client = windows.empty() ? std::string() : sshClientPath(windows);
  if (client.empty() || !fileExists(client)) {
    engine.emit(framed("[SSH] Windows OpenSSH Client is unavailable. Ask IT to enable the Windows "
                "OpenSSH Client feature."));
    return;
  }
  const CellSize size = sshInitialSize(settings.Cols, settings.Rows);
  auto opened = openWinPTY(client, sshArguments(settings.User, settings.Host, settings.Port),
                           size.cols, size.rows);
  if (opened.err) {
    engine.emit(framed("[SSH] " + opened.err.text()));
    return;
  }
  // A refused session is closed by attach, which ends the client.
  if (!engine.attach(gen, opened.value)) return;
  engine.emit(framed("[SSH] Secure session opening (interactive login in this pane)."));
  startTask([session = opened.value, self = engine.shared_from_this(), gen] {
    sshReader(session, self, gen);
  });
}

}  // namespace skarvell
