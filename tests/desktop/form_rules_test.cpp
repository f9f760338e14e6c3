/*
 * Checks the rules behind a connection form as plain functions, without opening a window: protocol
 * names and default ports, number parsing, COM port names, the host field's change with the
 * protocol, and the final check of the input. The last two run from tables in which each row is
 * one case. The rules build on each other, as a COM name counts as a host only for Console and the
 * port text has to parse as a number.
 */
#include "desktop/form_rules.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace skarvell {
namespace {

TEST(FormRules, ProtocolTable) {
  EXPECT_EQ(protocolNameAt(0), "SSH");
  EXPECT_EQ(protocolNameAt(1), "Telnet");
  EXPECT_EQ(protocolNameAt(2), "FTP");
  EXPECT_EQ(protocolNameAt(3), "Console");
  // An index outside 0 to 3 falls back to SSH, so a caller can pass on a list's selection
  // unchecked.
  EXPECT_EQ(protocolNameAt(-1), "SSH");  // CB_ERR: no selection
  EXPECT_EQ(protocolNameAt(4), "SSH");
  // Label and name differ for this entry: "Serial" is the label, while "Console" is the name that
  // the other rules expect.
  EXPECT_EQ(protocolLabelAt(3), "Serial");
  EXPECT_EQ(defaultPortText("SSH"), "22");
  EXPECT_EQ(defaultPortText("Telnet"), "23");
  EXPECT_EQ(defaultPortText("FTP"), "21");
  EXPECT_EQ(defaultPortText("Console"), "9600");
}

TEST(FormRules, ParseDecimal) {
  EXPECT_EQ(parseDecimal("22"), 22);
  EXPECT_EQ(parseDecimal("+5"), 5);
  EXPECT_EQ(parseDecimal("-7"), -7);
  EXPECT_EQ(parseDecimal("007"), 7);
  EXPECT_EQ(parseDecimal("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(parseDecimal("-9223372036854775808"), INT64_MIN);
  // One past either end of the 64-bit range is refused rather than wrapped. So are blanks, a
  // second sign and bytes outside ASCII; trimming is up to the caller.
  for (const char* bad : {"", "+", "-", "9223372036854775808", "-9223372036854775809", "1 2", " 1",
                          "1.0", "0x10", "22a", "++1", "\xd9\xa3"})
    EXPECT_FALSE(parseDecimal(bad)) << bad;
}

TEST(FormRules, IsCOMHost) {
  // Surrounding blanks and letter case do not matter, and the number may have a plus sign or
  // leading zeros. Its value must lie between 1 and 999.
  for (const char* yes : {"COM1", "com7", "COM999", "  COM1 ", "\tcom9\r\n", "COM+5", "COM05", "cOm42"})
    EXPECT_TRUE(isCOMHost(yes)) << yes;
  for (const char* no : {"COM0", "COM1000", "COM", "COM-1", "COM 5", "COM1 0", "CO", "", "LPT1",
                         "10.0.0.5", "COM1a", "XCOM1", "COM99999999999999999999"})
    EXPECT_FALSE(isCOMHost(no)) << no;
}

// The five inputs come first: both protocols, the host field and the two remembered hosts. The
// last three are the expected field and memories.
struct TransitionCase {
  const char* name;
  const char *previous, *next, *host, *network, *com;
  const char *shown, *newNetwork, *newCom;
};

class Transition : public ::testing::TestWithParam<TransitionCase> {};
// Test names and failure reports show the case by its name, not its bytes.
void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

TEST_P(Transition, SwapsHostField) {
  const auto& c = GetParam();
  const HostTransition t = transitionHost(c.previous, c.next, c.host, c.network, c.com);
  EXPECT_EQ(t.shown, c.shown);
  EXPECT_EQ(t.lastNetworkHost, c.newNetwork);
  EXPECT_EQ(t.lastComPort, c.newCom);
}

// Leaving a kind of protocol stores the field in that kind's memory and shows the other's.
// BackFromConsole keeps COM4 and brings back 10.0.0.5. A blank field does not overwrite a memory,
// and neither does a COM name on the network side: ToConsoleWithComHost drops COM2 and keeps
// "net". COM3 stands in for a blank COM memory, while a COM name found in the network memory is
// cleared, as in BackFromConsoleComMemory.
INSTANTIATE_TEST_SUITE_P(
    FormRules, Transition,
    ::testing::Values(
        TransitionCase{"SameProtocolKeepsAll", "SSH", "SSH", "COM4", "n", "c", "COM4", "n", "c"},
        TransitionCase{"ToConsoleFirstTime", "SSH", "Console", "10.0.0.5", "", "", "COM3", "10.0.0.5", "COM3"},
        TransitionCase{"ToConsoleRemembered", "Telnet", "Console", " h ", "", "COM8", "COM8", " h ", "COM8"},
        TransitionCase{"ToConsoleBlankMemory", "FTP", "Console", "h", "", "  ", "COM3", "h", "COM3"},
        TransitionCase{"ToConsoleWithComHost", "SSH", "Console", "COM2", "net", "", "COM3", "net", "COM3"},
        TransitionCase{"BackFromConsole", "Console", "SSH", "COM4", "10.0.0.5", "COM3", "10.0.0.5", "10.0.0.5", "COM4"},
        TransitionCase{"BackFromConsoleBlankHost", "Console", "Telnet", "  ", "h", "COM6", "h", "h", "COM6"},
        TransitionCase{"BackFromConsoleComMemory", "Console", "FTP", "COM4", "com9", "COM3", "", "", "COM4"},
        TransitionCase{"NetworkComHostReplaced", "SSH", "Telnet", "COM7", "router", "", "router", "router", ""},
        TransitionCase{"NetworkHostRemembered", "SSH", "Telnet", "router", "old", "COM5", "router", "router", "COM5"},
        TransitionCase{"UnknownPreviousIsNetwork", "", "SSH", "h", "", "", "h", "h", ""}),
    [](const auto& p) { return std::string(p.param.name); });

struct FormCase {
  const char* name;
  const char *protocol, *host, *port;
  const char* error;  // empty: accepted
  long long port_value;
};

class CheckForm : public ::testing::TestWithParam<FormCase> {};
// Test names and failure reports show the case by its name, not its bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

TEST_P(CheckForm, ChecksInOrder) {
  const auto& c = GetParam();
  const auto out = checkForm({c.protocol, c.host, c.port, "  user  ", " pass "});
  EXPECT_EQ(out.err.text(), c.error);
  // An error must test true exactly when it has a text, because callers may look at either.
  EXPECT_EQ(static_cast<bool>(out.err), std::string(c.error) != "");
  if (!out.err) {
    EXPECT_EQ(out.value.Port, c.port_value);
    EXPECT_EQ(out.value.Protocol, c.protocol);
    EXPECT_EQ(out.value.User, "user");
    EXPECT_EQ(out.value.Password, " pass ");
    EXPECT_EQ(out.value.Cols, 0);
  }
}

const char* bad = "enter a valid port / baud rate";
const char* range = "network port must be 1\u201365535";
const char* noHost = "enter the host IP, DNS name or COM port";

// Each row with several faults shows which check comes first. The port must parse and lie between
// 1 and 921600, then network protocols limit it to 65535, and the host comes last. So 921601 on
// SSH gives the general port error and not the range one, and an empty host with port 70000
// reports the range.
INSTANTIATE_TEST_SUITE_P(
    FormRules, CheckForm,
    ::testing::Values(
        FormCase{"Plain", "SSH", "h", "22", "", 22},
        FormCase{"BlanksAround", "SSH", " h ", "  22 ", "", 22},
        FormCase{"PlusSign", "Telnet", "h", "+23", "", 23},
        FormCase{"Letters", "SSH", "h", "2a", bad, 0},
        FormCase{"DecimalPoint", "SSH", "h", "22.0", bad, 0},
        FormCase{"InnerBlank", "SSH", "h", "2 2", bad, 0},
        FormCase{"Empty", "SSH", "h", "", bad, 0},
        FormCase{"Zero", "Console", "COM1", "0", bad, 0},
        FormCase{"Negative", "FTP", "h", "-21", bad, 0},
        FormCase{"Max", "SSH", "h", "65535", "", 65535},
        FormCase{"OverSsh", "SSH", "h", "65536", range, 0},
        FormCase{"OverTelnet", "Telnet", "h", "65536", range, 0},
        FormCase{"OverFtp", "FTP", "h", "65536", range, 0},
        FormCase{"ConsoleHigh", "Console", "COM1", "65536", "", 65536},
        FormCase{"ConsoleMax", "Console", "COM1", "921600", "", 921600},
        FormCase{"ConsoleOver", "Console", "COM1", "921601", bad, 0},
        FormCase{"NetworkOverBaud", "SSH", "h", "921601", bad, 0},
        FormCase{"EmptyHost", "SSH", "", "22", noHost, 0},
        FormCase{"BlankHost", "Telnet", "   ", "23", noHost, 0},
        FormCase{"BadPortBeforeHost", "SSH", "", "x", bad, 0},
        FormCase{"RangeBeforeHost", "SSH", "", "70000", range, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FormRules, HostTrimmedPasswordKept) {
  const auto out = checkForm({"SSH", "\t10.0.0.5 ", "22", " root", "  secret  "});
  ASSERT_FALSE(out.err);
  EXPECT_EQ(out.value.Host, "10.0.0.5");
  EXPECT_EQ(out.value.User, "root");
  EXPECT_EQ(out.value.Password, "  secret  ");
}

}  // namespace
}  // namespace skarvell
