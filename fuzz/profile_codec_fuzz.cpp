// Feeds arbitrary bytes to the saved-host reader.
// Invariants: nothing but a list comes out of bytes that do not decode; what
// does decode is written back out and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profiles/profile_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const skarvell::DecodedProfiles got = skarvell::decodeProfiles(bytes);
  if (!got.decoded) {
    if (!got.list.empty()) std::abort();
    return 0;
  }
  const skarvell::DecodedProfiles again = skarvell::decodeProfiles(skarvell::encodeProfiles(got.list));
  if (!again.decoded || again.list != got.list) std::abort();
  return 0;
}
