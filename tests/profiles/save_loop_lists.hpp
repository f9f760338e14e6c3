#pragma once
// The two lists that profile_save_loop writes in turn: a short one and a full
// one, so that a write takes long enough to be caught in the middle.
#include <array>
#include <string>
#include <vector>

#include "profiles/saved_profile.hpp"

namespace skarvell::test {

inline std::array<std::vector<savedProfile>, 2> saveLoopLists() {
  std::array<std::vector<savedProfile>, 2> lists;
  lists[0] = {{"short", "Telnet", "router.lan", 23, ""}};
  for (int i = 0; i < 500; ++i)
    lists[1].push_back({"host number " + std::to_string(i), "SSH",
                        "server-" + std::to_string(i) + ".example.org", 22, "operator"});
  return lists;
}

}  // namespace skarvell::test
