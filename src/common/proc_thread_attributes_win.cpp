#include "common/proc_thread_attributes_win.hpp"

namespace skarvell {

procThreadAttributes::~procThreadAttributes() {
  if (initialized_) DeleteProcThreadAttributeList(list());
}

SIZE_T procThreadAttributes::sizeFor(DWORD count) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, count, 0, &size);  // fails, giving the size
  return size;
}

bool procThreadAttributes::initialize(SIZE_T size, DWORD count) {
  if (initialized_) DeleteProcThreadAttributeList(list());
  initialized_ = false;
  buffer_ = std::make_unique<unsigned char[]>(size);
  SIZE_T n = size;
  initialized_ = InitializeProcThreadAttributeList(
                     reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.get()), count, 0, &n) != 0;
  return initialized_;
}

bool procThreadAttributes::set(DWORD_PTR attribute, void* value, SIZE_T valueSize) {
  return initialized_ &&
         UpdateProcThreadAttribute(list(), 0, attribute, value, valueSize, nullptr, nullptr) != 0;
}

LPPROC_THREAD_ATTRIBUTE_LIST procThreadAttributes::list() const {
  return initialized_ ? reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.get()) : nullptr;
}

}  // namespace skarvell
