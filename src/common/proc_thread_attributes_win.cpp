/*
 * Pairs a byte buffer with a flag that says whether it holds a live list; the flag decides what is
 * deleted, set or handed out. A caller gets the size from sizeFor, passes it to initialize with
 * the same count, then calls set.
 */
#include "common/proc_thread_attributes_win.hpp"

namespace skarvell {

ProcThreadAttributes::~ProcThreadAttributes() {
  if (initialized) DeleteProcThreadAttributeList(list());
}

SIZE_T ProcThreadAttributes::sizeFor(DWORD count) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, count, 0, &size);  // fails, giving the size
  return size;
}

bool ProcThreadAttributes::initialize(SIZE_T size, DWORD count) {
  if (initialized) DeleteProcThreadAttributeList(list());
  // Cleared before the allocation: if that throws, the destructor must not delete the list again.
  initialized = false;
  buffer = std::make_unique<unsigned char[]>(size);
  SIZE_T n = size;
  initialized = InitializeProcThreadAttributeList(
                     reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.get()), count, 0, &n) != 0;
  return initialized;
}

bool ProcThreadAttributes::set(DWORD_PTR attribute, void* value, SIZE_T valueSize) {
  return initialized &&
         UpdateProcThreadAttribute(list(), 0, attribute, value, valueSize, nullptr, nullptr) != 0;
}

LPPROC_THREAD_ATTRIBUTE_LIST ProcThreadAttributes::list() const {
  return initialized ? reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.get()) : nullptr;
}

}  // namespace skarvell
