#pragma once
// A pseudo-console session: a console program (the OpenSSH client) running in
// a Windows pseudo console whose input and output are two pipes held here.
// The engine attaches it as its stream: Write types into the console, Read
// returns the console's screen output, Resize resizes the console and Close
// ends the program and the console.
//
// When the program ends by itself the console is closed soon after (see
// watchClient), so that the output pipe reaches its end and the reader stops.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.hpp"
#include "common/error.hpp"
#include "connectors/pseudo_console_api.hpp"
#include "connectors/ssh_rules.hpp"
#include "connectors/win_pty_handles.hpp"
#include "connectors/win_pty_pipe.hpp"

namespace skarvell {

class winPTY final : public ByteStream {
public:
  winPTY(OwnedHandle output, OwnedHandle input, OwnedPseudoConsole pc, OwnedHandle process,
         int cols, int rows, const PseudoConsoleApi& api);
  ~winPTY() override;
  winPTY(const winPTY&) = delete;
  winPTY& operator=(const winPTY&) = delete;

  // Neither takes the session's lock; each uses its own pipe end.
  IoResult Read(std::span<char> buf) override;
  IoResult Write(std::string_view data) override;
  // Ends the program and the console; always succeeds, and twice is harmless.
  Error Close() override;
  // Resizes the console within 20..300 columns and 5..100 rows; nothing to do
  // (closed, or the size unchanged) is no error.
  Error Resize(int cols, int rows) override;

  CellSize size();
  DWORD processId();
  // True once the program has ended by itself (not through Close): the
  // session is over even though the output pipe may still hold its last bytes.
  bool clientHasEnded();

  // Watches the program: once it has ended and its last output has been read
  // (no read brought anything for a moment), the console is closed. Windows
  // keeps the console's output pipe open after the program ends, until the
  // console is closed, so without this a reader would wait forever. Called
  // once, by openWinPTY, with the session's own pointer.
  void watchClient(const std::weak_ptr<winPTY>& self);

private:
  static void CALLBACK clientEnded(void* context, BOOLEAN timedOut);
  static void drainThenCloseConsole(std::weak_ptr<winPTY> self);
  void closeConsoleAfterClient();

  std::mutex mu;  // guards closed, cols, rows and the closing of the handles
  PipeFile reader;  // read end of the output pipe: "skarvell-ssh-output"
  PipeFile writer;  // write end of the input pipe: "skarvell-ssh-input"
  OwnedPseudoConsole pc;
  OwnedHandle process;
  bool closed = false;
  int cols = 0;
  int rows = 0;
  const PseudoConsoleApi api;
  std::weak_ptr<winPTY> selfRef;       // set once, before the wait is registered
  HANDLE clientWait = nullptr;       // the thread-pool wait on process (guarded by mu)
  bool closingConsole = false;       // the watcher is inside ClosePseudoConsole (mu)
  std::condition_variable consoleClosed;
  std::atomic<unsigned long> reads{0};  // reads that brought bytes
  std::atomic<bool> outputEnded{false};   // a read reached the end of the output
  std::atomic<bool> readerCut{false};     // the read end was closed after the client ended
};

// Starts the program at path with args (quoted into one command line) inside
// a new pseudo console of cols x rows. On failure nothing it created is left.
Result<std::shared_ptr<winPTY>> openWinPTY(const std::string& path,
                                           const std::vector<std::string>& args, int cols,
                                           int rows,
                                           const PseudoConsoleApi& api = systemPseudoConsole());

}  // namespace skarvell
