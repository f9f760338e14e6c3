/*
 * Checks how arguments are quoted and joined into one Windows command line. A single table of raw
 * and quoted forms feeds the quoting test and, on Windows, a round trip through the system's own
 * splitter, so a new row is covered by both. The joining test covers narrow and wide lists and a
 * program given apart from its arguments.
 */
#include "common/windows_command_line.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace skarvell {
namespace {

struct QuoteCase {
  std::string arg;
  std::string quoted;
};

// Arguments as given, and as they must appear on the command line.
const QuoteCase quoteCases[] = {
    {"", R"("")"},
    {"abc", "abc"},
    {"-tt", "-tt"},
    {"COM7", "COM7"},
    {"BAUD=9600", "BAUD=9600"},
    {R"(C:\Windows\System32\mode.com)", R"(C:\Windows\System32\mode.com)"},
    {" ", R"(" ")"},
    {"a b", R"("a b")"},
    {"a\tb", "\"a\tb\""},
    {"a\nb", "\"a\nb\""},
    {"a\vb", "\"a\vb\""},
    {R"(")", R"("\"")"},
    {R"(a"b)", R"("a\"b")"},
    {R"(say "hi")", R"("say \"hi\"")"},
    {R"(a\b)", R"(a\b)"},
    {R"(C:\dir\)", R"(C:\dir\)"},
    {R"(a\"b)", R"("a\\\"b")"},
    {R"(a\\b c)", R"("a\\b c")"},
    {R"(x\\"y z)", R"("x\\\\\"y z")"},
    {R"(\\"\)", R"("\\\\\"\\")"},
    {R"(a b\)", R"("a b\\")"},
    {R"(a b\\)", R"("a b\\\\")"},
    {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
    {R"(admin@h" -oProxyCommand=x)", R"("admin@h\" -oProxyCommand=x")"},
};

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  for (const QuoteCase& c : quoteCases)
    EXPECT_EQ(quoteWindowsArgument(c.arg), c.quoted) << "argument [" << c.arg << "]";
}

TEST(WindowsCommandLine, JoinsQuotedArgumentsWithOneBlank) {
  EXPECT_EQ(windowsCommandLine(std::vector<std::string>{R"(C:\a b\mode.com)", "COM7", "BAUD=9600"}),
            R"("C:\a b\mode.com" COM7 BAUD=9600)");
  EXPECT_EQ(windowsCommandLine(std::vector<std::wstring>{L"x y", L"z", L"a\"b"}),
            LR"("x y" z "a\"b")");
  EXPECT_EQ(windowsCommandLine(R"(C:\x y\ssh.exe)", {"-p", "", "a b\\"}),
            R"("C:\x y\ssh.exe" -p "" "a b\\")");
}

#ifdef _WIN32
// The system's own splitter reads every quoted argument back unchanged.
TEST(WindowsCommandLine, SystemSplitterReadsArgumentsBack) {
  // CommandLineToArgvW reads the first item as a program name, without backslash escapes, so a
  // plain path takes that place and the table's rows follow it.
  std::vector<std::wstring> args{LR"(C:\Program Files\x\ssh.exe)"};
  for (const QuoteCase& c : quoteCases) args.emplace_back(c.arg.begin(), c.arg.end());  // ASCII
  const std::wstring line = windowsCommandLine(args);
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  // The strings are copied first because LocalFree releases the pointers and their text together.
  const std::vector<std::wstring> back(parsed, parsed + count);
  LocalFree(parsed);
  EXPECT_EQ(back, args);
}
#endif

}  // namespace
}  // namespace skarvell
