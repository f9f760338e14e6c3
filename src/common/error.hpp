#pragma once
// Failures are values: an operation that can fail returns an Error beside its
// result. An empty Error means success.
#include <cstddef>
#include <string>
#include <utility>

namespace skarvell {

enum class ErrorKind {
  none,     // success
  failure,  // any ordinary failure
  eof,      // the stream ended
  timeout,  // a deadline passed
  closed,   // the resource was closed by this program
};

class Error {
public:
  Error() = default;
  explicit Error(std::string text, ErrorKind kind = ErrorKind::failure)
      : textOfError(std::move(text)), kindOfError(kind == ErrorKind::none ? ErrorKind::failure : kind) {}

  static Error endOfStream() { return Error("EOF", ErrorKind::eof); }

  explicit operator bool() const noexcept { return kindOfError != ErrorKind::none; }
  const std::string& text() const noexcept { return textOfError; }
  ErrorKind kind() const noexcept { return kindOfError; }
  bool isEof() const noexcept { return kindOfError == ErrorKind::eof; }
  bool isTimeout() const noexcept { return kindOfError == ErrorKind::timeout; }

private:
  std::string textOfError;
  ErrorKind kindOfError = ErrorKind::none;
};

// A value together with the error of the operation that produced it.
template <class T>
struct Result {
  T value{};
  Error err;
};

// Outcome of a read or a write: the bytes moved and the error, if any.
struct IoResult {
  std::size_t count = 0;
  Error err;
};

// Text of a platform error code (errno on POSIX, GetLastError/WSAGetLastError
// on Windows), without a trailing line end or full stop.
std::string platformErrorText(int code);

}  // namespace skarvell
