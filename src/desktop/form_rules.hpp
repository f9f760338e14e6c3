#pragma once
// The pure rules of the connection form: the protocol table, the host swap on
// a change of protocol, the COM-port test and the checks that turn the form's
// texts into connection settings. No window is touched here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/conn_config.hpp"
#include "common/error.hpp"

namespace skarvell {

inline constexpr int protocolCount = 4;

// Protocol name of an index of the protocol choice ("SSH" outside 0..3).
std::string_view protocolNameAt(long long index);
// What the list shows for an index ("Serial" for the console); empty outside 0..3.
std::string_view protocolLabelAt(long long index);
// Default port text of a protocol name ("22" for an unknown name).
std::string_view defaultPortText(std::string_view protocol);

// A decimal integer: an optional sign, then one or more digits, nothing else,
// within the signed 64-bit range.
std::optional<std::int64_t> parseDecimal(std::string_view text);

// True when the text (white space around it ignored, any case) is COM1..COM999.
bool isCOMHost(std::string_view text);

struct HostTransition {
  std::string shown;            // host text to show
  std::string lastNetworkHost;  // new network-host memory
  std::string lastComPort;      // new COM-port memory
};

// The host field's swap between a network host and a COM port.
HostTransition transitionHost(std::string_view previous, std::string_view next,
                              std::string_view host, std::string_view lastNetworkHost,
                              std::string_view lastComPort);

// The texts of the form, as read from its fields.
struct FormTexts {
  std::string protocol;
  std::string host;
  std::string port;
  std::string user;
  std::string password;
};

inline constexpr std::string_view badPortMessage = "enter a valid port / baud rate";
inline constexpr std::string_view networkPortMessage = "network port must be 1\u201365535";
inline constexpr std::string_view emptyHostMessage = "enter the host IP, DNS name or COM port";

// Checks the form and fills the settings (Cols and Rows stay 0). The first
// failing check decides: port, then network port range, then host.
Result<ConnConfig> checkForm(const FormTexts& form);

}  // namespace skarvell
