#pragma once
// Reading FTP replies: a buffered line reader over the control connection,
// and the reply grammar on top of it (a three-digit code, and for a code
// followed by "-" further lines up to the closing "code blank" line).
#include <array>
#include <cstddef>
#include <string>

#include "common/byte_stream.hpp"
#include "common/error.hpp"

namespace skarvell {

inline constexpr std::size_t ftpReaderBufferSize = 4096;
// Further lines read for one multi-line reply, at most.
inline constexpr int ftpMaxContinuationLines = 100;
// A reply line longer than this (line end included) is refused, so that a
// server that never sends a line end cannot make the client grow without bound.
inline constexpr std::size_t ftpMaxReplyLine = 64 * 1024;

// A 4096-byte buffered reader. Bytes read ahead stay in the buffer for the
// next reply.
class ftpLineReader {
public:
  explicit ftpLineReader(ByteStream& source) : source_(source) {}
  ftpLineReader(const ftpLineReader&) = delete;
  ftpLineReader& operator=(const ftpLineReader&) = delete;

  // One line up to and including LF. On an error the partial line is dropped.
  Error readLine(std::string& line);

private:
  ByteStream& source_;
  std::array<char, ftpReaderBufferSize> buf_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  Error pending_;  // an error that came together with bytes, reported next
};

// Reads one reply. lastCode is set as soon as the first line's code is known,
// also when a later line fails. Returns the whole text, trimmed at both ends.
Result<std::string> readFtpReply(ftpLineReader& input, int& lastCode);

}  // namespace skarvell
