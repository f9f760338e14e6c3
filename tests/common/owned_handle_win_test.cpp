// The kernel-handle and attribute-list owners every Windows file uses.
#include <gtest/gtest.h>

#include "common/owned_handle_win.hpp"
#include "common/proc_thread_attributes_win.hpp"

namespace skarvell {
namespace {

// GetHandleInformation fails on a closed handle. Windows may give a closed value to a new handle,
// so a check for "closed" has to run before another handle is created.
bool isOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

HANDLE newEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// nullptr and INVALID_HANDLE_VALUE both read back as nullptr, through the constructor and through
// reset(), so callers need only one test for "no handle".
TEST(OwnedHandle, BothNoHandleValuesAreEmpty) {
  for (HANDLE none : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    OwnedHandle h(none);
    EXPECT_FALSE(h.valid());
    EXPECT_FALSE(h);
    EXPECT_EQ(h.get(), nullptr);
    h.reset(none);
    EXPECT_FALSE(h.valid());
  }
}

TEST(OwnedHandle, ClosesOnceAndHandsOn) {
  HANDLE raw = newEvent();
  ASSERT_NE(raw, nullptr);
  {
    OwnedHandle a(raw);
    OwnedHandle b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), raw);
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));  // the moved-to owner closed it

  HANDLE kept = newEvent();
  {
    OwnedHandle c(kept);
    EXPECT_EQ(c.release(), kept);
  }
  EXPECT_TRUE(isOpen(kept));  // released: the caller owns it now

  OwnedHandle d(kept);
  // Created while kept is still open, so the two values differ and the check on kept below cannot
  // hit a reused value.
  HANDLE other = newEvent();
  d = OwnedHandle(other);
  EXPECT_FALSE(isOpen(kept));  // assignment closed the old one
  HANDLE* slot = d.out();
  EXPECT_FALSE(isOpen(other));  // out() closes before the call fills it
  EXPECT_EQ(*slot, nullptr);
}

TEST(ProcThreadAttributes, ListsAnInheritedHandle) {
  ProcThreadAttributes empty;
  EXPECT_EQ(empty.list(), nullptr);
  // Setting an attribute before initialize() has to be refused, since there is no list yet to hold
  // it.
  HANDLE nothing[1] = {nullptr};
  EXPECT_FALSE(empty.set(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, nothing, sizeof nothing));

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  OwnedHandle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  // Windows stores a pointer to the handle array in the attribute list, not a copy. The array is
  // therefore declared before attributes, so that it outlives it.
  HANDLE inherited[1] = {event.get()};
  ProcThreadAttributes attributes;
  const SIZE_T size = ProcThreadAttributes::sizeFor(1);
  ASSERT_GT(size, 0u);
  ASSERT_TRUE(attributes.initialize(size, 1));
  EXPECT_NE(attributes.list(), nullptr);
  EXPECT_TRUE(attributes.set(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited));
}

}  // namespace
}  // namespace skarvell
