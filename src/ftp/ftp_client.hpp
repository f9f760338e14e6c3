#pragma once
// The client of one FTP control connection: text commands and numbered
// replies on the control connection, and a fresh passive data connection
// (extended passive first, classic passive as the fallback) for every listing
// or transfer. Every exchange is synchronous.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/byte_stream.hpp"
#include "common/error.hpp"
#include "ftp/ftp_reply.hpp"
#include "net/tcp_connection.hpp"

namespace skarvell {

// The time limits of one client. Tests shorten them.
struct FtpLimits {
  std::chrono::milliseconds connect{12000};  // dialling a control or data connection
  std::chrono::milliseconds reply{35000};    // reading one whole reply
  std::chrono::milliseconds write{20000};    // writing one command
  std::chrono::milliseconds copy{600000};    // the whole copy on a data connection
  // A listing longer than this is cut off there: a server that sends one
  // without end must not hold a line (and the pane) for the whole copy limit.
  std::int64_t listingBytes = 64 * 1024 * 1024;
};

// Text for the pane goes out in pieces of at most this many bytes (a listing
// as it arrives, a long reply when shown), so that no single text is larger
// than one batch of the pane's output.
inline constexpr std::size_t ftpOutputPiece = 48000;

class ftpClient {
public:
  ftpClient(std::shared_ptr<TcpConnection> connection, FtpLimits limits);
  ftpClient(const ftpClient&) = delete;
  ftpClient& operator=(const ftpClient&) = delete;

  // Taken by no operation here. The command shell holds it for the whole run
  // of one command line, so that the exchanges of two lines never interleave.
  std::mutex mu;

  // Reads one reply and sets lastCode; the reply text, trimmed.
  Result<std::string> response();

  // Sends one command line (CR LF appended) and reads its reply. Fails unless
  // the reply code is among expected (an empty list accepts any).
  Result<std::string> command(std::string_view cmd, std::initializer_list<int> expected);

  // A data connection to the control connection's peer, from EPSV or else PASV.
  Result<std::shared_ptr<TcpConnection>> passive();

  // Runs one transfer command over a fresh data connection. With a source
  // the source is sent (an upload); otherwise received bytes go to sink.
  // Returns the bytes copied, also on failure.
  Result<std::int64_t> transfer(std::string_view cmd, ByteStream* sink, ByteStream* source);

  // A listing: the received bytes unchanged, handed to piece as they arrive
  // (each piece at most ftpOutputPiece bytes). Past limits.listingBytes the
  // data connection is closed and the listing fails with "listing truncated
  // after N bytes". Returns the bytes handed on, also on failure.
  Result<std::int64_t> transferPieces(std::string_view cmd,
                                      const std::function<void(std::string_view)>& piece);
  // transferPieces collected into one text, also the part that came before an error.
  Result<std::string> transferText(std::string_view cmd);

  Result<std::int64_t> download(std::string_view remotePath, const std::string& localPath);
  Result<std::int64_t> upload(const std::string& localPath, std::string_view remotePath);

  // Closes the control connection and the data connection of a running
  // transfer, from any task, without a lock and without QUIT. A read or
  // write waiting on either fails at once; a transfer so cut fails with
  // "transfer stopped: disconnected".
  void close();
  // Whether the control connection is closed: by close(), or given up after
  // a failed write or a reply that broke off (the peer closed, the line
  // dropped). Every later command fails then.
  bool controlClosed() const { return conn->closed(); }

  // The code of the last reply read, whether or not it was expected.
  int lastCode = 0;
  // Guarded like the connection: change it only while holding mu.
  FtpLimits limits;

private:
  // The data connection of the running transfer, if any; guarded by dataMu.
  bool adoptData(const std::shared_ptr<TcpConnection>& data);
  void dropData();

  std::shared_ptr<TcpConnection> conn;
  FtpLineReader input;
  std::atomic<bool> stopped{false};  // set by close()
  std::mutex dataMu;
  std::shared_ptr<TcpConnection> data;
};

// Connects to host and port and reads the greeting; only 220 is accepted.
Result<std::shared_ptr<ftpClient>> ftpDial(std::string_view host, std::int64_t port,
                                           FtpLimits limits = {});

}  // namespace skarvell
