#pragma once
// The client of one FTP control connection: text commands and numbered
// replies on the control connection, and a fresh passive data connection
// (extended passive first, classic passive as the fallback) for every listing
// or transfer. Every exchange is synchronous.
#include <chrono>
#include <cstdint>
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
struct ftpLimits {
  std::chrono::milliseconds connect{12000};  // dialling a control or data connection
  std::chrono::milliseconds reply{35000};    // reading one whole reply
  std::chrono::milliseconds write{20000};    // writing one command
  std::chrono::milliseconds copy{600000};    // the whole copy on a data connection
};

class ftpClient {
public:
  ftpClient(std::shared_ptr<TcpConnection> connection, ftpLimits limits);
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

  // A listing: the received bytes unchanged, also the part that came before an error.
  Result<std::string> transferText(std::string_view cmd);

  Result<std::int64_t> download(std::string_view remotePath, const std::string& localPath);
  Result<std::int64_t> upload(const std::string& localPath, std::string_view remotePath);

  // Closes the control connection, from any task, without a lock and
  // without QUIT. A read or write waiting on it fails at once.
  void close();

  // The code of the last reply read, whether or not it was expected.
  int lastCode = 0;
  // Guarded like the connection: change it only while holding mu.
  ftpLimits limits;

private:
  std::shared_ptr<TcpConnection> conn;
  ftpLineReader input;
};

// Connects to host and port and reads the greeting; only 220 is accepted.
Result<std::shared_ptr<ftpClient>> ftpDial(std::string_view host, std::int64_t port,
                                           ftpLimits limits = {});

}  // namespace skarvell
