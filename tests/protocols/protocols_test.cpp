#include "protocols/protocols.hpp"

#include <gtest/gtest.h>

#include <string>

#include "desktop/form_rules.hpp"

namespace skarvell {
namespace {

struct RowCase {
  Protocol id;
  const char* stored;
  const char* shown;
  const char* port;
  bool networked;
  bool editsLines;
};

// The stored and shown texts are what saved files and the form hold today;
// the order is the form's protocol choice.
const RowCase rowCases[] = {
    {Protocol::ssh, "SSH", "SSH", "22", true, false},
    {Protocol::telnet, "Telnet", "Telnet", "23", true, false},
    {Protocol::ftp, "FTP", "FTP", "21", true, true},
    {Protocol::console, "Console", "Serial", "9600", false, false},
};

TEST(ProtocolTable, EveryRowRoundTripsItsStoredNameAndFormIndex) {
  ASSERT_EQ(protocolRows().size(), std::size(rowCases));
  ASSERT_EQ(protocolRows().size(), static_cast<std::size_t>(protocolCount));
  for (int i = 0; i < protocolCount; ++i) {
    const RowCase& c = rowCases[i];
    SCOPED_TRACE(c.stored);
    const ProtocolRow* row = protocolAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, c.id);
    EXPECT_EQ(row->name, c.stored);
    EXPECT_EQ(row->label, c.shown);
    EXPECT_EQ(row->defaultPort, c.port);
    EXPECT_EQ(row->networked, c.networked);
    EXPECT_EQ(row->editsLines, c.editsLines);
    EXPECT_NE(row->connect, nullptr);
    EXPECT_NE(row->send, nullptr);
    EXPECT_NE(row->resize, nullptr);
    EXPECT_EQ(findProtocol(c.stored), row);
    EXPECT_EQ(&protocolRow(c.id), row);
    EXPECT_EQ(protocolIndex(c.id), i);
    EXPECT_EQ(isLocalLine(c.stored), !c.networked);
  }
}

TEST(ProtocolTable, OnlyExactStoredNamesAreKnown) {
  const std::string withNul("SSH\0", 4);
  for (std::string_view name : {std::string_view("ssh"), std::string_view("TELNET"),
                                std::string_view("Serial"), std::string_view(" FTP"),
                                std::string_view("Console "), std::string_view(""),
                                std::string_view("Gopher"), std::string_view(withNul)}) {
    EXPECT_EQ(findProtocol(name), nullptr) << name;
    EXPECT_FALSE(isLocalLine(name)) << name;
  }
  for (long long index : {-1LL, 4LL, 1LL << 40})
    EXPECT_EQ(protocolAt(index), nullptr) << index;
}

// Only the pseudo console follows the pane's size; the others keep the
// default that does nothing.
// SSH tells the pseudo console, Telnet the peer (NAWS); a serial line and FTP
// have no size to tell.
TEST(ProtocolTable, OnlySSHAndTelnetResizeAndOnlyFTPHasItsOwnSend) {
  for (const ProtocolRow* row : protocolRows()) {
    SCOPED_TRACE(std::string(row->name));
    EXPECT_EQ(row->resize == resizeStream, row->id == Protocol::ssh || row->id == Protocol::telnet);
    EXPECT_EQ(row->send == sendToStream, row->id != Protocol::ftp);
  }
}

}  // namespace
}  // namespace skarvell
