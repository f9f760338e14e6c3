#pragma once
// One end of an anonymous pipe wrapped as a named file: reads and writes
// report errors as "read <name>: ..." / "write <name>: ...", a read of a pipe
// whose other end is gone is the end of the stream, and close may come from
// any thread while another is blocked in a read or a write.
//
// close wakes an operation in progress by cancelling its synchronous I/O; the
// handle itself is closed only once no operation uses it any more, so a
// handle value is never closed under a running call (nor reused by it).
#include <windows.h>

#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "connectors/win_pty_handles.hpp"

namespace skarvell {

class PipeFile {
public:
  PipeFile(OwnedHandle handle, std::string name);
  ~PipeFile();
  PipeFile(const PipeFile&) = delete;
  PipeFile& operator=(const PipeFile&) = delete;

  IoResult read(std::span<char> buf);
  IoResult write(std::string_view data);  // writes all of data, or fails
  void close();                           // idempotent

  const std::string& name() const { return nameText; }

private:
  // Registers the calling thread as using the handle; null when closed.
  HANDLE enter();
  void leave();
  Error failure(const char* op, DWORD code) const;

  const std::string nameText;
  std::mutex mu;  // guards everything below
  OwnedHandle owned;
  bool closing = false;
  std::vector<DWORD> busy;  // threads inside a call on the handle
};

}  // namespace skarvell
