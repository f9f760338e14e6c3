// Feeds arbitrary bytes as one command-line argument. Invariants for what is
// accepted: a known protocol, a non-blank host and a user that neither start
// with "-" nor hold a control character, a port in the protocol's range, no
// password; a refusal always has a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "desktop/launch_targets.hpp"
#include "protocols/protocols.hpp"

namespace {

bool bad(std::string_view text) {
  const std::string_view trimmed = skarvell::trimSpace(text);
  if (!trimmed.empty() && trimmed[0] == '-') return true;
  for (char32_t c : skarvell::decodeUtf8(text))
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<skarvell::savedProfile> saved = {
      {"lab", "Telnet", "127.0.0.1", 23, ""}, {"Lab", "SSH", "h", 22, "u"}, {"twin", "FTP", "a", 21, ""},
      {"twin", "FTP", "b", 21, ""}};
  const std::string argument(reinterpret_cast<const char*>(data), size);
  const skarvell::Result<skarvell::LaunchTarget> got = skarvell::launchTarget(argument, saved);
  if (got.err) {
    if (got.err.text().empty()) std::abort();
  } else {
    const skarvell::ConnConfig& s = got.value.settings;
    const skarvell::ProtocolRow* row = skarvell::findProtocol(s.Protocol);
    if (row == nullptr || !s.Password.empty() || skarvell::trimSpace(s.Host).empty()) std::abort();
    if (s.Port < 1 || s.Port > (row->networked ? 65535 : 921600)) std::abort();
    if (got.value.alias.empty() && (bad(s.Host) || bad(s.User))) std::abort();
  }
  const skarvell::LaunchPlan plan = skarvell::planLaunch({argument}, saved);
  if (plan.targets.size() + plan.refusals.size() != (plan.help ? 0u : 1u)) std::abort();
  return 0;
}
