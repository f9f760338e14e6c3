// A process killed at any moment while it saves must leave the saved-host
// file whole: either the old list or the new one, never a part.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "config_scope.hpp"
#include "profiles/profile_codec.hpp"
#include "profiles/profile_store.hpp"
#include "save_loop_lists.hpp"

#ifndef SKARVELL_SAVE_LOOP
#error "SKARVELL_SAVE_LOOP names the helper program"
#endif

namespace skarvell {
namespace {

std::string helperPath() {
  std::string p = SKARVELL_SAVE_LOOP;
#ifdef _WIN32
  if (!p.empty() && p[0] == '/') {  // a host path: Wine sees it under Z:
    p = "Z:" + p;
    for (char& c : p)
      if (c == '/') c = '\\';
  }
#endif
  return p;
}

TEST(ProfileKill, KilledWhileSavingLeavesAWholeFile) {
#ifdef _WIN32
  const int rounds = 60;  // each start of a Windows process under Wine takes a while
  const auto budget = std::chrono::seconds(90);
#else
  const int rounds = 150;
  const auto budget = std::chrono::seconds(30);
#endif
  test::ConfigScope config;
  const auto lists = test::saveLoopLists();
  const std::string shortBytes = encodeProfiles(lists[0]);
  const std::string fullBytes = encodeProfiles(lists[1]);
  ASSERT_FALSE(saveProfiles(lists[0]));
  const std::string file = profileFile();
  const std::string ready = config.path({"ready"});

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicros(0, 20000);
  const auto end = std::chrono::steady_clock::now() + budget;
  int killed = 0, sawShort = 0, sawFull = 0;
  while (killed < rounds && std::chrono::steady_clock::now() < end) {
    std::filesystem::remove(ready);
    test::ChildProcess child(helperPath(), {ready});
    ASSERT_TRUE(child.started()) << helperPath();
    // Wait until it is saving, then kill it a random moment later.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(std::filesystem::exists(ready)) << "the helper never saved";
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    child.kill();
    ++killed;

    const auto bytes = test::fileBytes(file);
    ASSERT_TRUE(bytes.has_value()) << "round " << killed << ", seed " << seed;
    if (*bytes == shortBytes) ++sawShort;
    else if (*bytes == fullBytes) ++sawFull;
    else FAIL() << "round " << killed << ", seed " << seed << ": a partial file of "
                << bytes->size() << " bytes";
  }
  std::printf("%d kills: %d left the short list, %d the full one\n", killed, sawShort, sawFull);
  EXPECT_GE(killed, 10);
}

}  // namespace
}  // namespace skarvell
