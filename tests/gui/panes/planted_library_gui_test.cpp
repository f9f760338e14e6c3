// The program is started from folders anyone can write to (Downloads, a USB
// stick), so a DLL named like a system library beside it must never load.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pane_gui_rig.hpp"
#include "support/host_process.hpp"
#include "support/script_server.hpp"

namespace skarvell::gui {
namespace {

using test::ScriptPeer;
using test::ScriptServer;

// This process's Wine overrides with `library` set to native first, so that
// Wine (which prefers its own built-in DLLs) searches for it as Windows does:
// the program's folder first unless the program restricts the search.
std::wstring nativeFirst(const std::wstring& library) {
  wchar_t current[1024] = {};
  const DWORD n = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", current, 1024);
  std::wstring value = n > 0 && n < 1024 ? std::wstring(current) + L";" : std::wstring();
  return value + library + L"=n,b";
}

bool exists(const std::string& hostPath) {
  return GetFileAttributesW(widenText(test::localPath(hostPath)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class PlantedLibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(PlantedLibrary, BesideTheProgramItIsNeverLoaded) {
  const std::string library = GetParam();
  const std::string dir = test::makeHostTempDir("planted-library");
  ASSERT_TRUE(test::runHostShell("cp '" SKARVELL_PROGRAM_PATH "' '" + dir + "/skarvell.exe' && cp '" +
                                 SKARVELL_PLANTED_MARKER + "' '" + dir + "/" + library + ".dll'"));
  for (const std::string& copied : {std::string("/skarvell.exe"), "/" + library + ".dll"})
    ASSERT_TRUE(exists(dir + copied)) << copied << " was not copied";
  const std::string mark = dir + "/" + library + ".dll.loaded";

  LaunchOptions options = isolatedProgram();
  options.program = widenText(test::localPath(dir + "/skarvell.exe"));
  options.folder = widenText(test::localPath(dir));
  options.set.push_back({L"WINEDLLOVERRIDES", nativeFirst(widenText(library))});
  {
    ScriptServer server([](ScriptPeer& peer) {
      peer.send("from-the-peer\r\n");
      peer.waitClosed(30s);
    });
    PaneRig rig(options);
    ASSERT_TRUE(rig.ready()) << "the program did not start (error " << rig.program().startError() << ")";
    // A pane view is a rich edit control: its library came from the system.
    ASSERT_TRUE(rig.connect(protocolIndexTelnet, "127.0.0.1", std::to_string(server.port())))
        << rig.lastMessage();
    EXPECT_TRUE(rig.waitForText(0, "from-the-peer")) << rig.paneText(0);
    EXPECT_EQ(rig.program().close(), std::optional<DWORD>(0));
  }
  EXPECT_FALSE(exists(mark)) << library << ".dll beside the program was loaded";
  test::runHostShell("rm -rf '" + dir + "'");
}

// comctl32 is not among them: Wine takes it from its own side-by-side store
// whatever the search order, so a planted copy cannot load here either way;
// that it is no static import is the import-table test's job.
INSTANTIATE_TEST_SUITE_P(SystemLibraries, PlantedLibrary, ::testing::Values("msftedit"));

}  // namespace
}  // namespace skarvell::gui
