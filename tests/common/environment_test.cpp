#include "common/environment.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace skarvell {
namespace {

// Sets (or, given nothing, removes) a variable in this process the way a parent
// would have left it: through the system's own call.
void setVariable(const char* name, const char* utf8Value) {
#ifdef _WIN32
  std::wstring wideName(name, name + std::char_traits<char>::length(name));
  if (!utf8Value) {
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
    return;
  }
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8Value, -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8Value, -1, wide.data(), static_cast<int>(wide.size()));
  SetEnvironmentVariableW(wideName.c_str(), wide.c_str());
#else
  if (utf8Value) setenv(name, utf8Value, 1);
  else unsetenv(name);
#endif
}

TEST(Environment, UnsetEmptyAndNonAsciiValues) {
  const char* name = "SKARVELL_ENVIRONMENT_TEST";
  setVariable(name, nullptr);
  EXPECT_EQ(environmentVariable(name), std::nullopt);
  EXPECT_EQ(environmentText(name), "");
  setVariable(name, "C:\\Caf\xc3\xa9 dir;x");
  EXPECT_EQ(environmentVariable(name), "C:\\Caf\xc3\xa9 dir;x");
  const std::string longValue(5000, 'v');  // beyond any first guess at a buffer
  setVariable(name, longValue.c_str());
  EXPECT_EQ(environmentText(name), longValue);
  setVariable(name, nullptr);
}

}  // namespace
}  // namespace skarvell
