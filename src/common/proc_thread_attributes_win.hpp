#pragma once
// The one owner of a process-thread attribute list (what a new process
// inherits, or which pseudo console it is attached to). The list lives in a
// buffer of its own and is deleted, when it was initialized, on the way out.
#include <windows.h>

#include <memory>

namespace skarvell {

class ProcThreadAttributes {
public:
  ProcThreadAttributes() = default;
  ProcThreadAttributes(const ProcThreadAttributes&) = delete;
  ProcThreadAttributes& operator=(const ProcThreadAttributes&) = delete;
  ~ProcThreadAttributes();

  // The bytes a list of count attributes needs; 0 when the system will not say.
  static SIZE_T sizeFor(DWORD count);

  // Allocates size bytes and initializes a list of count attributes in them.
  bool initialize(SIZE_T size, DWORD count);

  // Sets one attribute; value must outlive the list's use.
  bool set(DWORD_PTR attribute, void* value, SIZE_T valueSize);

  // Null until initialize succeeded.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const;

private:
  std::unique_ptr<unsigned char[]> buffer;
  bool initialized = false;
};

}  // namespace skarvell
