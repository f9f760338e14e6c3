/*
 * Decides what the connection form's texts mean, without touching a window. Lookups by index or
 * name fall back to SSH, except for the label, which stays empty. The host swap keeps two
 * memories, one for network hosts and one for COM ports, and hands both back for the caller to
 * store. The form check reports failure through the result's error, beside the fields already
 * filled in.
 */
#include "desktop/form_rules.hpp"

#include <limits>

#include "common/text.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

constexpr std::int64_t largestBaud = 921600;
constexpr std::int64_t largestNetworkPort = 65535;

bool isBlank(std::string_view s) { return trimSpace(s).empty(); }

}  // namespace

std::string_view protocolNameAt(long long index) {
  const ProtocolRow* row = protocolAt(index);
  return row != nullptr ? row->name : protocolRow(Protocol::ssh).name;
}

std::string_view protocolLabelAt(long long index) {
  const ProtocolRow* row = protocolAt(index);
  return row != nullptr ? row->label : std::string_view();
}

std::string_view defaultPortText(std::string_view protocol) {
  const ProtocolRow* row = findProtocol(protocol);
  return row != nullptr ? row->defaultPort : protocolRow(Protocol::ssh).defaultPort;
}

std::optional<std::int64_t> parseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate negatively so that the smallest value fits too.
  constexpr std::int64_t low = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, as signed overflow is undefined. After -922337203685477580 a digit
    // 8 still fits and gives the minimum; for a 9 the bound rounds to -922337203685477579, so the
    // text is refused.
    if (value < (low + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart in 64 bits, so it is accepted only with a minus
    // sign.
    if (value == low) return std::nullopt;
    value = -value;
  }
  return value;
}

bool isCOMHost(std::string_view text) {
  const std::string upper = toUpperAscii(trimSpace(text));
  if (upper.size() < 3 || upper.compare(0, 3, "COM") != 0) return false;
  const auto number = parseDecimal(std::string_view(upper).substr(3));
  return number && *number >= 1 && *number <= 999;
}

HostTransition transitionHost(std::string_view previous, std::string_view next,
                              std::string_view host, std::string_view lastNetworkHost,
                              std::string_view lastComPort) {
  if (next == previous) return {std::string(host), std::string(lastNetworkHost), std::string(lastComPort)};
  if (isLocalLine(next)) {
    const std::string k = isBlank(lastComPort) ? std::string("COM3") : std::string(lastComPort);
    return {k, isCOMHost(host) ? std::string(lastNetworkHost) : std::string(host), k};
  }
  if (isLocalLine(previous)) {
    const std::string shown = isCOMHost(lastNetworkHost) ? std::string() : std::string(lastNetworkHost);
    return {shown, shown, isBlank(host) ? std::string(lastComPort) : std::string(host)};
  }
  // Between two network protocols, a COM name in the field gives way to the last network host.
  if (isCOMHost(host))
    return {std::string(lastNetworkHost), std::string(lastNetworkHost), std::string(lastComPort)};
  return {std::string(host), std::string(host), std::string(lastComPort)};
}

Result<ConnConfig> checkForm(const FormTexts& form) {
  Result<ConnConfig> out;
  out.value.Protocol = form.protocol;
  out.value.Host = std::string(trimSpace(form.host));
  out.value.User = std::string(trimSpace(form.user));
  // Unlike the other texts, the password keeps its surrounding spaces, which may belong to it.
  out.value.Password = form.password;
  const auto port = parseDecimal(trimSpace(form.port));
  // The baud limit comes first for every protocol: on a network protocol 70000 passes here and
  // gets the network port message, while 1000000 gets the general one.
  if (!port || *port < 1 || *port > largestBaud) {
    out.err = Error(std::string(badPortMessage));
  } else if (!isLocalLine(form.protocol) && *port > largestNetworkPort) {
    out.err = Error(std::string(networkPortMessage));
  } else {
    out.value.Port = *port;
    if (out.value.Host.empty()) out.err = Error(std::string(emptyHostMessage));
  }
  return out;
}

}  // namespace skarvell
