// Bytes from a server, read as a stream of FTP replies in chunks of varying
// size, and every reply text given to the passive-mode parsers.
//
// Input: one byte of flags (bits 0-5: chunk size, bit 6: the end of the
// stream comes with the last bytes, bit 7: expand), then the bytes. With
// expand, two more bytes follow: a repeat factor r and a length n; the first
// n bytes are repeated (r + 1) * 16 times (up to 96 KiB), then the rest
// follows once, and all comes in chunks 64 times larger. So a
// small input reaches the 64 KiB line cap and the 100-line reply cap.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/text.hpp"
#include "ftp/ftp_passive.hpp"
#include "ftp/ftp_reply.hpp"

namespace {

// Hands out the input in chunks; the last chunk may carry the end of the
// stream together with its bytes.
class ChunkedStream : public skarvell::ByteStream {
public:
  ChunkedStream(const char* data, std::size_t size, std::size_t chunk, bool eofWithData)
      : content(data), byteCount(size), chunkSize(chunk), endsWithData(eofWithData) {}
  skarvell::IoResult Read(std::span<char> buf) override {
    if (pos >= byteCount) return {0, skarvell::Error::endOfStream()};
    const std::size_t n = std::min({buf.size(), chunkSize, byteCount - pos});
    std::copy_n(content + pos, n, buf.data());
    pos += n;
    if (endsWithData && pos == byteCount) return {n, skarvell::Error::endOfStream()};
    return {n, {}};
  }
  skarvell::IoResult Write(std::string_view d) override { return {d.size(), {}}; }
  skarvell::Error Close() override { return {}; }

private:
  const char* content;
  std::size_t byteCount;
  std::size_t chunkSize;
  bool endsWithData;
  std::size_t pos = 0;
};

// Enough for a line over the 64 KiB cap and for a reply past the skipped-line
// bound, small enough to keep the runs fast.
constexpr std::size_t maxExpanded = 96 * 1024;

// The server's bytes: the input after the flags, expanded when asked.
std::string serverBytes(const std::uint8_t* data, std::size_t size) {
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 0x80) == 0 || rest.size() < 2) return std::string(rest);
  const std::size_t repeats = (static_cast<std::size_t>(static_cast<std::uint8_t>(rest[0])) + 1) * 16;
  const std::string_view body = rest.substr(2);
  const std::string_view unit = body.substr(0, static_cast<std::uint8_t>(rest[1]));
  std::string out;
  for (std::size_t i = 0; i < repeats && out.size() < maxExpanded; ++i) out += unit;
  out += body.substr(unit.size());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Expanded input comes in larger chunks: byte-wise reads of a quarter
  // megabyte would slow the runs to a crawl and test nothing more.
  const std::size_t chunk = (1 + (data[0] & 0x3f) * 67) * ((data[0] & 0x80) ? 64 : 1);
  const std::string bytes = serverBytes(data, size);
  ChunkedStream stream(bytes.data(), bytes.size(), chunk, (data[0] & 0x40) != 0);
  skarvell::FtpLineReader input(stream);
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    int code = -1;
    const auto reply = skarvell::readFtpReply(input, code);
    // A refused reply that was read to its end leaves the next one readable.
    if (reply.err && input.outOfStep()) break;
    if (reply.err) continue;
    if (reply.value.size() > (skarvell::ftpMaxContinuationLines + 1) * skarvell::ftpMaxReplyLine)
      std::abort();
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
