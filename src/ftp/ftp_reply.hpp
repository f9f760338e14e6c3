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
// Lines of one multi-line reply read past the shown ones while looking for its
// closing line, at most. A reply still open after them leaves the reader out of step.
inline constexpr int ftpMaxSkippedLines = 10000;

// A 4096-byte buffered reader. Bytes read ahead stay in the buffer for the
// next reply.
class FtpLineReader {
public:
  explicit FtpLineReader(ByteStream& source) : sourceStream(source) {}
  FtpLineReader(const FtpLineReader&) = delete;
  FtpLineReader& operator=(const FtpLineReader&) = delete;

  // One line up to and including LF. On an error the partial line is dropped.
  // A line over ftpMaxReplyLine is read on to its end and dropped, and
  // refused with "FTP response line too long".
  Error readLine(std::string& line);

  // True once the reader no longer knows where the next reply begins: a read
  // failed (time-out, end, reset), perhaps inside a reply, or a reply never
  // ended within the bounds. Whatever is read after that may belong to an
  // earlier command, so the connection is of no more use.
  bool outOfStep() const { return outOfStepSeen; }
  void markOutOfStep() { outOfStepSeen = true; }

private:
  ByteStream& sourceStream;
  std::array<char, ftpReaderBufferSize> buf{};
  std::size_t begin = 0;
  std::size_t end = 0;
  Error pending;  // an error that came together with bytes, reported next
  bool outOfStepSeen = false;

  Error fill();
};

// Reads one reply. lastCode is set as soon as the first line's code is known,
// also when a later line fails. Returns the whole text, trimmed at both ends.
// A multi-line reply shows its first ftpMaxContinuationLines further lines;
// the rest, up to its closing line, is read and dropped, so that the next
// reply read is the next command's. A refused line inside a multi-line reply
// fails the reply only once its closing line has been read.
Result<std::string> readFtpReply(FtpLineReader& input, int& lastCode);

}  // namespace skarvell
