// Test helper: saves two different lists in turn, as fast as it can, until it
// is killed (or, at the latest, after a minute). After the first save it
// creates the file named by its argument.
#include <chrono>
#include <cstdio>
#include <fstream>

#include "profiles/profile_store.hpp"
#include "save_loop_lists.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  const auto lists = skarvell::test::saveLoopLists();
  for (unsigned long n = 0; std::chrono::steady_clock::now() < stop; ++n) {
    if (skarvell::Error err = skarvell::saveProfiles(lists[n % 2])) {
      std::fprintf(stderr, "%s\n", err.text().c_str());
      return 1;
    }
    if (n == 0) std::ofstream(argv[1]) << "ready";
  }
  return 0;
}
