#pragma once
// One end of an anonymous pipe wrapped as a named file: reads and writes
// report errors as "read <name>: ..." / "write <name>: ...", a read of a pipe
// whose other end is gone is the end of the stream, and Close may come from
// any thread while another is blocked in a read or a write.
//
// Close wakes an operation in progress by cancelling its synchronous I/O; the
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

class pipeFile {
public:
  pipeFile(ownedHandle handle, std::string name);
  ~pipeFile();
  pipeFile(const pipeFile&) = delete;
  pipeFile& operator=(const pipeFile&) = delete;

  IoResult Read(std::span<char> buf);
  IoResult Write(std::string_view data);  // writes all of data, or fails
  void Close();                           // idempotent

  const std::string& name() const { return name_; }

private:
  // Registers the calling thread as using the handle; null when closed.
  HANDLE enter();
  void leave();
  Error failure(const char* op, DWORD code) const;

  const std::string name_;
  std::mutex mu_;  // guards everything below
  ownedHandle handle_;
  bool closing_ = false;
  std::vector<DWORD> busy_;  // threads inside a call on the handle
};

}  // namespace skarvell
