#pragma once
// The client of one FTP control connection.
#include <memory>
#include <mutex>

#include "net/tcp_connection.hpp"

namespace skarvell {

class ftpClient {
public:
  explicit ftpClient(std::shared_ptr<TcpConnection> connection) : conn(std::move(connection)) {}

  // Held by the command shell for the whole run of one command line.
  std::mutex mu;

  // Closes the control connection; callable from any task, takes no lock.
  void close();

private:
  std::shared_ptr<TcpConnection> conn;
};

}  // namespace skarvell
