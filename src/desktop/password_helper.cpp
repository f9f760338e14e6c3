/*
 * Writes the DRAVENLO_PASSWORD text to standard output if DRAVENLO_ASKPASS is exactly "1";
 * otherwise returns false and writes nothing.
 */
#include "desktop/password_helper.hpp"

#include <windows.h>

#include <string>

#include "common/environment.hpp"

namespace skarvell {

bool runPasswordHelper() {
  if (environmentVariable("DRAVENLO_ASKPASS") != "1") return false;
  const std::string bytes = environmentText("DRAVENLO_PASSWORD");
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  // One WriteFile may take only part, so each pass resumes at `done`.
  while (done < bytes.size()) {
    DWORD wrote = 0;
    if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &wrote, nullptr) || wrote == 0)
      break;
    done += wrote;
  }
  return true;
}

}  // namespace skarvell
