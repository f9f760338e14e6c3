// A console request through the engine, as a pane makes it: refused names
// and rates are reported in the pane before anything touches the system.
#include <gtest/gtest.h>

#include "common/task.hpp"
#include "engine/engine.hpp"
#include "support/collector.hpp"
#include "protocols/protocols.hpp"

namespace skarvell {
namespace {

using namespace std::chrono_literals;

std::string shown(const std::string& host, std::int64_t baud) {
  auto out = std::make_shared<test::TextCollector>();
  auto engine = Engine::create([out](std::string_view t) { (*out)(t); });
  connectByName(*engine, {"Console", host, baud});
  EXPECT_TRUE(waitForTasks(20s));
  EXPECT_FALSE(engine->stream());
  return out->text();
}

TEST(SerialConnector, RefusedRequestsAreFramedConsoleMessages) {
  const std::string badName = "\r\n[Console] enter a port like COM3 or COM12\r\n";
  EXPECT_EQ(shown("", 0), badName);  // not checked by the engine itself
  EXPECT_EQ(shown("COM0", 9600), badName);
  EXPECT_EQ(shown("COM3\\..\\x", 9600), badName);
  EXPECT_EQ(shown("LPT1", 9600), badName);
  EXPECT_EQ(shown("com3", 109), "\r\n[Console] invalid baud rate 109\r\n");
  EXPECT_EQ(shown("com3", 921601), "\r\n[Console] invalid baud rate 921601\r\n");
}

#ifndef _WIN32
TEST(SerialConnector, AcceptedRequestsFailWhereThereAreNoComPorts) {
  const std::string none = "\r\n[Console] serial ports are not available on this system\r\n";
  EXPECT_EQ(shown(" com3 ", 0), none);
  EXPECT_EQ(shown("COM999", 921600), none);
  EXPECT_EQ(shown("COM1", 110), none);
}
#endif

}  // namespace
}  // namespace skarvell
