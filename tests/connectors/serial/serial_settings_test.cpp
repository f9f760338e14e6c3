// The port name and rate rules, the mode command's arguments, and the
// search-path helper the mode command is started with.
#include <gtest/gtest.h>

#include "connectors/serial_search_path.hpp"
#include "connectors/serial_settings.hpp"

namespace skarvell {
namespace {

TEST(SerialSettings, PortNamesCOM1ToCOM999AreAcceptedTrimmedAndUpperCased) {
  // Letter case and surrounding blanks, tabs and line ends do not matter: "\tCom12\r\n" is taken
  // as COM12.
  const std::pair<std::string, std::string> accepted[] = {
      {"COM1", "COM1"},   {"com3", "COM3"},     {" com3 ", "COM3"}, {"\tCom12\r\n", "COM12"},
      {"COM10", "COM10"}, {"cOm999", "COM999"}, {"COM100", "COM100"}};
  for (const auto& [name, port] : accepted) {
    const auto r = checkSerialSettings(name, 9600);
    ASSERT_FALSE(r.err) << name << ": " << r.err.text();
    EXPECT_EQ(r.value.port, port);
    EXPECT_EQ(serialDevicePath(r.value), "\\\\.\\" + port);
  }
}

TEST(SerialSettings, EverythingElseIsRefusedWithTheSameText) {
  // The explicit length of 5 keeps the NUL in the string; without it the name would be plain COM3,
  // which is accepted. COM\xc2\xb9 ends in a superscript one, which is not an ASCII digit.
  const std::string refused[] = {"",          "  ",         "COM",      "COM0",
                                 "COM01",     "COM001",     "COM1000",  "COM9999",
                                 "LPT1",      "CON",        "NUL",      "AUX",
                                 "COMX",      "COM3:",      "COM3.",    "COM3 x",
                                 "COM 3",     "COM-3",      "COM+3",    "COM3\\..\\x",
                                 "\\\\.\\COM3", "\\\\?\\COM3", "C:\\COM3", "COM3/x",
                                 "xCOM3",     std::string("COM3\0", 5), "COM\xc2\xb9",
                                 "\xef\xbc\xa3OM3"};  // a full-width C
  for (const std::string& name : refused) {
    const auto r = checkSerialSettings(name, 9600);
    EXPECT_EQ(r.err.text(), "enter a port like COM3 or COM12") << name;
  }
}

TEST(SerialSettings, RatesFrom110To921600ZeroOrLessMeaning9600) {
  const std::pair<std::int64_t, std::int64_t> accepted[] = {
      {110, 110}, {921600, 921600}, {9600, 9600}, {0, 9600}, {-1, 9600}, {-2147483648LL, 9600}};
  for (const auto& [asked, rate] : accepted) {
    const auto r = checkSerialSettings("COM1", asked);
    ASSERT_FALSE(r.err) << asked << ": " << r.err.text();
    EXPECT_EQ(r.value.baud, rate);
    EXPECT_EQ(effectiveBaudRate(asked), rate);
  }
  // The low 32 bits of 1 << 40 are zero: cut to 32 bits before the check, it would become 0 and
  // pass as 9600.
  for (std::int64_t rate : {std::int64_t{1}, std::int64_t{109}, std::int64_t{921601},
                            std::int64_t{1} << 40}) {
    const auto r = checkSerialSettings("COM1", rate);
    EXPECT_EQ(r.err.text(), "invalid baud rate " + std::to_string(rate));
  }
}

TEST(SerialSettings, TheNameIsCheckedBeforeTheRate) {
  // Both values are wrong here, so the text shows which check ran first; the rate 5 alone would
  // give "invalid baud rate 5".
  EXPECT_EQ(checkSerialSettings("LPT1", 5).err.text(), "enter a port like COM3 or COM12");
}

TEST(SerialSettings, ModeArgumentsInOrder) {
  const auto r = checkSerialSettings("com7", 9600);
  ASSERT_FALSE(r.err);
  EXPECT_EQ(modeArguments(r.value),
            (std::vector<std::string>{"COM7", "BAUD=9600", "PARITY=N", "DATA=8", "STOP=1"}));
  const auto slow = checkSerialSettings("COM12", 0);
  EXPECT_EQ(modeArguments(slow.value)[1], "BAUD=9600");
}

TEST(SerialSearchPath, OnlyAbsoluteFoldersAreSearched) {
  // C:relative depends on that drive's current folder and \rooted on the current drive, so both
  // count as relative. Quotes are dropped but protect a semicolon inside them: "C:\semi;colon" is
  // one folder. The closing pair of quotes is an empty entry and is skipped. Order and letter case
  // are kept.
  const std::string path =
      "C:\\Windows\\system32;;.;.\\;..\\bin;relative;C:relative;\\rooted;"
      "\"C:\\Program Files\\Tools\";D:/mixed/slashes;\\\\server\\share\\bin;"
      "\"C:\\semi;colon\";C:\\;c:\\lower;\"\"";
  EXPECT_EQ(absoluteSearchFolders(std::string_view(path)),
            (std::vector<std::string>{"C:\\Windows\\system32", "C:\\Program Files\\Tools",
                                      "D:/mixed/slashes", "\\\\server\\share\\bin",
                                      "C:\\semi;colon", "C:\\", "c:\\lower"}));
  EXPECT_TRUE(absoluteSearchFolders(std::string_view("")).empty());
  // A drive entry needs a letter, a colon and a slash: C: alone means the current folder of that
  // drive.
  EXPECT_TRUE(absoluteSearchFolders(std::string_view(".;;C:;C:x;\\x;1:\\x")).empty());
  EXPECT_EQ(absoluteSearchFolders(std::wstring_view(L"x;C:\\bin")),
            (std::vector<std::wstring>{L"C:\\bin"}));
}

}  // namespace
}  // namespace skarvell
