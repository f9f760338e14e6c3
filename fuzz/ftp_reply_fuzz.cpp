// Bytes from a server, read as a stream of FTP replies in chunks of varying
// size, and every reply text given to the passive-mode parsers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text.hpp"
#include "ftp/ftp_passive.hpp"
#include "ftp/ftp_reply.hpp"

namespace {

// Hands out the input in chunks; the last chunk may carry the end of the
// stream together with its bytes.
class ChunkedStream : public skarvell::ByteStream {
public:
  ChunkedStream(const std::uint8_t* data, std::size_t size, std::size_t chunk, bool eofWithData)
      : data_(reinterpret_cast<const char*>(data)), size_(size), chunk_(chunk), eofWithData_(eofWithData) {}
  skarvell::IoResult Read(std::span<char> buf) override {
    if (pos_ >= size_) return {0, skarvell::Error::endOfStream()};
    const std::size_t n = std::min({buf.size(), chunk_, size_ - pos_});
    std::copy_n(data_ + pos_, n, buf.data());
    pos_ += n;
    if (eofWithData_ && pos_ == size_) return {n, skarvell::Error::endOfStream()};
    return {n, {}};
  }
  skarvell::IoResult Write(std::string_view d) override { return {d.size(), {}}; }
  skarvell::Error Close() override { return {}; }

private:
  const char* data_;
  std::size_t size_;
  std::size_t chunk_;
  bool eofWithData_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + (data[0] & 0x3f) * 67;
  ChunkedStream stream(data + 1, size - 1, chunk, (data[0] & 0x40) != 0);
  skarvell::ftpLineReader input(stream);
  for (std::size_t i = 0; i <= size; ++i) {
    int code = -1;
    const auto reply = skarvell::readFtpReply(input, code);
    if (reply.err) break;
    if (code < 0 || code > 999) std::abort();
    if (skarvell::trimSpace(reply.value).size() != reply.value.size()) std::abort();
    if (std::count(reply.value.begin(), reply.value.end(), '\n') > skarvell::ftpMaxContinuationLines)
      std::abort();
    const int epsv = skarvell::parseEpsvPort(reply.value);
    if (epsv < 0 || epsv > 65535) std::abort();
    const auto pasv = skarvell::parsePasvPort(reply.value);
    if (!pasv.err && (pasv.value < 0 || pasv.value > 65535)) std::abort();
  }
  return 0;
}
