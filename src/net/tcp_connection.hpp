#pragma once
// The TCP client the connectors share: dial with one time limit over name
// resolution and connection together, reads and writes with deadlines, the
// peer's address, one reader beside several writers (each write reaches the
// wire whole), and Close from any thread, which wakes a blocked reader at once.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/byte_stream.hpp"

namespace skarvell {

class TcpConnection final : public ByteStream {
public:
  using Clock = std::chrono::steady_clock;

  // Dials "host:port" or "[host]:port" (see joinHostPort). The limit covers
  // name resolution and the connection together.
  static Result<std::shared_ptr<TcpConnection>> dial(std::string_view address,
                                                     std::chrono::milliseconds limit);

  ~TcpConnection() override;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  IoResult Read(std::span<char> buf) override;
  IoResult Write(std::string_view data) override;
  Error Close() override;

  // Deadlines are absolute; Clock::time_point{} means none.
  void setDeadline(Clock::time_point t);
  void setReadDeadline(Clock::time_point t);
  void setWriteDeadline(Clock::time_point t);

  // The peer's IP address (no brackets) and its "ip:port" / "[ip]:port" form.
  const std::string& remoteIp() const { return remoteIpText; }
  std::string remoteAddress() const;

  bool closed() const { return isClosed.load(); }

  struct Impl;

private:
  explicit TcpConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> implementation;
  std::string remoteIpText;
  int remotePort = 0;
  std::atomic<bool> isClosed{false};
  std::atomic<Clock::rep> readDeadline{0};
  std::atomic<Clock::rep> writeDeadline{0};
  std::mutex writeMu;  // one write at a time, so each reaches the wire whole
};

}  // namespace skarvell
