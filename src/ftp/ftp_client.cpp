#include "ftp/ftp_client.hpp"

#include <algorithm>
#include <vector>

#include "common/file_ops.hpp"
#include "common/text.hpp"
#include "ftp/ftp_passive.hpp"
#include "ftp/local_file.hpp"
#include "ftp/temporary_file.hpp"
#include "net/address.hpp"

namespace skarvell {
namespace {

// Bytes moved per read on a data connection.
constexpr std::size_t copyChunk = 1024 * 1024;

bool hasLineBreak(std::string_view s) { return containsAny(s, "\r\n"); }

// The verb alone, never the argument (which may be a password).
std::string_view verbOf(std::string_view cmd) { return cmd.substr(0, cmd.find(' ')); }

// Hands a listing on in pieces of at most ftpOutputPiece bytes, and refuses
// bytes past the cap, which ends the copy.
class PieceSink final : public ByteStream {
public:
  PieceSink(const std::function<void(std::string_view)>& piece, std::int64_t cap)
      : pieceCallback(piece), listingCap(cap) {}
  IoResult Read(std::span<char>) override { return {0, Error::endOfStream()}; }
  IoResult Write(std::string_view data) override {
    const auto room = static_cast<std::size_t>(std::max<std::int64_t>(listingCap - handed, 0));
    const std::string_view kept = data.substr(0, room);
    for (std::size_t at = 0; at < kept.size(); at += ftpOutputPiece)
      pieceCallback(kept.substr(at, ftpOutputPiece));
    handed += static_cast<std::int64_t>(kept.size());
    if (kept.size() < data.size()) {
      truncated = true;
      return {kept.size(), Error("listing truncated after " + std::to_string(listingCap) + " bytes")};
    }
    return {data.size(), {}};
  }
  Error Close() override { return {}; }

  std::int64_t handed = 0;
  bool truncated = false;

private:
  const std::function<void(std::string_view)>& pieceCallback;
  const std::int64_t listingCap;
};

// Copies until from ends. The count is what reached to.
Result<std::int64_t> copyStream(ByteStream& from, ByteStream& to) {
  std::vector<char> buffer(copyChunk);
  std::int64_t copied = 0;
  for (;;) {
    const IoResult r = from.Read(buffer);
    if (r.count > 0) {
      const IoResult w = to.Write(std::string_view(buffer.data(), r.count));
      copied += static_cast<std::int64_t>(w.count);
      if (w.err) return {copied, w.err};
    }
    if (r.err) return {copied, r.err.isEof() ? Error() : r.err};
    if (r.count == 0) return {copied, {}};
  }
}

}  // namespace

ftpClient::ftpClient(std::shared_ptr<TcpConnection> connection, FtpLimits lim)
    : limits(lim), conn(std::move(connection)), input(*conn) {}

Result<std::shared_ptr<ftpClient>> ftpDial(std::string_view host, std::int64_t port,
                                           FtpLimits limits) {
  auto dialed = TcpConnection::dial(joinHostPort(host, port), limits.connect);
  if (dialed.err) return {nullptr, dialed.err};
  auto client = std::make_shared<ftpClient>(std::move(dialed.value), limits);
  const Result<std::string> greeting = client->response();
  if (greeting.err) {
    client->close();
    return {nullptr, greeting.err};
  }
  if (client->lastCode != 220) {
    client->close();
    return {nullptr, Error("server refused connection")};
  }
  return {client, {}};
}

Result<std::string> ftpClient::response() {
  conn->setDeadline(TcpConnection::Clock::now() + limits.reply);
  Result<std::string> reply = readFtpReply(input, lastCode);
  // After a reply that broke off (a time-out, a line or a reply without end)
  // the next bytes may be the rest of it, or a late reply to this command:
  // read as the next command's reply they would answer the wrong command.
  // So the connection is given up at once, and every later command fails.
  if (reply.err && input.outOfStep() && !conn->closed()) {
    conn->Close();
    const ErrorKind kind = reply.err.kind();
    if (kind != ErrorKind::eof && kind != ErrorKind::closed)
      reply.err = Error(reply.err.text() + "; control connection closed", kind);
  }
  return reply;
}

Result<std::string> ftpClient::command(std::string_view cmd, std::initializer_list<int> expected) {
  if (hasLineBreak(cmd)) return {{}, Error("invalid FTP command")};
  conn->setWriteDeadline(TcpConnection::Clock::now() + limits.write);
  std::string line(cmd);
  line += "\r\n";
  if (Error e = conn->Write(line).err) {
    conn->Close();  // part of the command may be on the wire: its reply would be out of step
    return {{}, e};
  }
  Result<std::string> reply = response();
  if (reply.err) return reply;
  if (expected.size() == 0 || std::find(expected.begin(), expected.end(), lastCode) != expected.end())
    return reply;
  return {{}, Error(std::string(verbOf(cmd)) + " (FTP " + std::to_string(lastCode) + "): " +
                    reply.value)};
}

Result<std::shared_ptr<TcpConnection>> ftpClient::passive() {
  const std::string& peer = conn->remoteIp();
  const Result<std::string> extended = command("EPSV", {229});
  if (!extended.err) {
    if (const int port = parseEpsvPort(extended.value))
      return TcpConnection::dial(joinHostPort(peer, port), limits.connect);
  }
  const Result<std::string> classic = command("PASV", {227});
  if (classic.err) return {nullptr, classic.err};
  const Result<int> port = parsePasvPort(classic.value);
  if (port.err) return {nullptr, port.err};
  return TcpConnection::dial(joinHostPort(peer, port.value), limits.connect);
}

bool ftpClient::adoptData(const std::shared_ptr<TcpConnection>& dataConn) {
  std::lock_guard lock(dataMu);
  if (stopped) return false;
  data = dataConn;
  return true;
}

void ftpClient::dropData() {
  std::lock_guard lock(dataMu);
  data.reset();
}

Result<std::int64_t> ftpClient::transfer(std::string_view cmd, ByteStream* sink,
                                         ByteStream* source) {
  auto dialed = passive();
  if (dialed.err) return {0, dialed.err};
  // The data connection is closed and let go on every way out, before the
  // final reply is awaited: closing is what tells the server an upload has
  // ended, and only a socket let go refuses further bytes, which ends the
  // sending of a server that was cut off (a listing past its bound).
  struct DataHolder {
    ftpClient& client;
    std::shared_ptr<TcpConnection> conn;
    void release() {
      client.dropData();
      if (conn) conn->Close();
      conn.reset();
    }
    ~DataHolder() { release(); }
  } held{*this, std::move(dialed.value)};
  const Error stoppedError("transfer stopped: disconnected");
  if (!adoptData(held.conn)) return {0, stoppedError};

  if (Error e = command(cmd, {125, 150}).err) return {0, stopped ? stoppedError : e};
  held.conn->setDeadline(TcpConnection::Clock::now() + limits.copy);
  const Result<std::int64_t> copied =
      source ? copyStream(*source, *held.conn) : copyStream(*held.conn, *sink);
  held.release();
  // A disconnect cut the copy (or will fail the final reply): say so rather
  // than show the error of a connection closed under the copy.
  if (stopped) return {copied.value, stoppedError};

  if (copied.err) {
    response();  // keeps the control connection in step; its outcome changes nothing
    return copied;
  }
  if (Error e = response().err) return {copied.value, e};
  if (lastCode != 226 && lastCode != 250) return {copied.value, Error("FTP transfer not completed")};
  return copied;
}

Result<std::int64_t> ftpClient::transferPieces(
    std::string_view cmd, const std::function<void(std::string_view)>& piece) {
  PieceSink sink(piece, limits.listingBytes);
  Result<std::int64_t> r = transfer(cmd, &sink, nullptr);
  r.value = sink.handed;
  return r;
}

Result<std::string> ftpClient::transferText(std::string_view cmd) {
  std::string text;
  const Result<std::int64_t> r =
      transferPieces(cmd, [&](std::string_view piece) { text.append(piece); });
  return {std::move(text), r.err};
}

Result<std::int64_t> ftpClient::download(std::string_view remotePath, const std::string& localPath) {
  if (hasLineBreak(remotePath)) return {0, Error("invalid remote path")};
  // The file is received under a temporary name beside the destination and
  // moved over it only once complete, so that a failed download leaves a file
  // that was already there untouched.
  if (isFolder(localPath)) return {0, Error("open " + localPath + ": is a directory")};
  auto temp = createTemporaryBeside(localPath);
  if (temp.err) return {0, temp.err};
  TemporaryFile& file = *temp.value;
  Result<std::int64_t> r = transfer("RETR " + std::string(remotePath), &file.stream(), nullptr);
  if (!r.err) r.err = file.commit();
  return r;
}

Result<std::int64_t> ftpClient::upload(const std::string& localPath, std::string_view remotePath) {
  if (hasLineBreak(remotePath)) return {0, Error("invalid remote path")};
  auto file = LocalFile::openRead(localPath);
  if (file.err) return {0, file.err};
  return transfer("STOR " + std::string(remotePath), nullptr, file.value.get());
}

void ftpClient::close() {
  stopped = true;
  conn->Close();
  std::lock_guard lock(dataMu);
  if (data) data->Close();
}

}  // namespace skarvell
