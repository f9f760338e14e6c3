/*
 * Describes SSH to the engine, sending connects to connectSSH and resizes to resizeStream.
 */
#include "connectors/ssh_connector.hpp"

namespace skarvell {

const ProtocolRow sshProtocol{
    .id = Protocol::ssh,
    .name = "SSH",
    .label = "SSH",
    .defaultPort = "22",
    .networked = true,
    .connect = connectSSH,
    .resize = resizeStream,
};

}  // namespace skarvell
