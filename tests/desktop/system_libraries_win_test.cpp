// Once the program has restricted the DLL search, a DLL beside it is not
// found by its bare name, and System32's libraries still are.
#include "desktop/system_libraries_win.hpp"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "common/wide_text_win.hpp"
#include "support/host_process.hpp"

namespace skarvell {
namespace {

TEST(SystemLibraries, AfterTheRestrictionNothingBesideTheProgramLoads) {
  wchar_t self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  std::wstring beside(self);
  beside = beside.substr(0, beside.find_last_of(L"\\/") + 1) + L"skarvell_planted_probe.dll";
  ASSERT_TRUE(CopyFileW(widenText(test::localPath(SKARVELL_PLANTED_MARKER)).c_str(), beside.c_str(), FALSE));

  // Without the restriction the copy loads by its bare name (the setup works).
  HMODULE before = LoadLibraryW(L"skarvell_planted_probe.dll");
  ASSERT_NE(before, nullptr);
  FreeLibrary(before);

  ASSERT_TRUE(restrictLibrarySearch());
  EXPECT_EQ(LoadLibraryW(L"skarvell_planted_probe.dll"), nullptr);
  EXPECT_EQ(loadSystemLibrary(L"skarvell_planted_probe.dll"), nullptr);
  EXPECT_NE(loadSystemLibrary(L"Msftedit.dll"), nullptr);
  EXPECT_TRUE(initCommonControls(ICC_TAB_CLASSES | ICC_STANDARD_CLASSES));
  DeleteFileW(beside.c_str());
  DeleteFileW((beside + L".loaded").c_str());
}

}  // namespace
}  // namespace skarvell
