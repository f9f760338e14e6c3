#include "ftp/ftp_client.hpp"

namespace skarvell {

void ftpClient::close() {
  if (conn) conn->Close();
}

}  // namespace skarvell
