/*
 * Checks the saved-host list as plain data: listing and searching it, mapping a visible row back
 * to a profile, editing the list and filling the form from an entry. A listing pairs display texts
 * with indexes into the full list. Edits and form fills take those indexes, so a row of a filtered
 * view has to go through profileForRow first. An Error that tests true means the edit was refused,
 * and the tests then compare whole lists to show that nothing changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/conn_config.hpp"
#include "profiles/lower_text.hpp"
#include "profiles/profile_edits.hpp"
#include "profiles/profile_fill.hpp"
#include "profiles/profile_rows.hpp"

namespace skarvell {
namespace {

// The braces fill the struct by position. Four of the five fields are strings, so a reordering of
// them would still compile here and quietly swap values.
savedProfile profile(std::string name, std::string protocol, std::string host, std::int64_t port,
                     std::string user) {
  return savedProfile{std::move(name), std::move(protocol), std::move(host), port, std::move(user)};
}

TEST(SavedHostRows, RowTexts) {
  EXPECT_EQ(profileRowText(profile("web", "SSH", "10.0.0.5", 22, "admin")),
            "SSH | web (10.0.0.5) admin");
  // Without a name the host takes its place and the bracketed part is empty, which leaves two
  // spaces before the user. With no user either, as in the next case, the row ends in those two
  // spaces.
  EXPECT_EQ(profileRowText(profile("", "SSH", "10.0.0.5", 22, "admin")), "SSH | 10.0.0.5  admin");
  EXPECT_EQ(profileRowText(profile("", "Console", "COM3", 9600, "")), "Console | COM3  ");
  // The search text keeps the named layout even when the name is empty, so it differs from the row
  // that is shown.
  EXPECT_EQ(profileSearchText(profile("", "SSH", "10.0.0.5", 22, "admin")),
            "SSH |  (10.0.0.5) admin");
}

// The tests below refer to these entries by position, so inserting or reordering shifts their
// expected rows. Entry 1 has "Ssh" in its user only, to prove that a search looks beyond the
// protocol.
const std::vector<savedProfile> sample = {
    profile("web", "SSH", "10.0.0.5", 22, "admin"),         // 0
    profile("", "Telnet", "router.lan", 23, "SshKeeper"),   // 1
    profile("Backup", "FTP", "files.lan", 2222, "anna"),     // 2
    profile("lab", "Console", "COM4", 9600, ""),             // 3
    profile("", "SSH", "git.lan", 22, "git"),               // 4
    profile("ÜBER-Сервер", "Telnet", "uber.lan", 23, ""),    // 5
};

struct FilterCase {
  const char* search;
  std::vector<int> rows;
};

TEST(SavedHostRows, FilterIsACaseInsensitiveSubstringOfTheSearchText) {
  // For example, "|  (" needs exactly two spaces between bar and bracket. The search text has them
  // only where the name is empty, which gives entries 1 and 4.
  const FilterCase cases[] = {
      {"", {0, 1, 2, 3, 4, 5}},
      {" \t ", {0, 1, 2, 3, 4, 5}},
      {"ssh", {0, 1, 4}},           // protocol, or ssh anywhere else in any case
      {"  LAN ", {1, 2, 4, 5}},     // trimmed, lower-cased
      {"22", {}},                   // never by port
      {"|", {0, 1, 2, 3, 4, 5}},
      {"(", {0, 1, 2, 3, 4, 5}},
      {"|  (", {1, 4}},             // an unnamed profile is searched by its full text
      {"backup (files", {2}},
      {"über-сервер", {5}},         // non-ASCII capitals fold too
      {"xyz", {}},
  };
  for (const auto& c : cases) {
    const ProfileListing got = listProfiles(sample, c.search);
    EXPECT_EQ(got.rows, c.rows) << "search '" << c.search << "'";
    // Stops here on a mismatch, because the loop below indexes texts by the positions of rows.
    ASSERT_EQ(got.texts.size(), got.rows.size());
    for (std::size_t r = 0; r < got.rows.size(); ++r)
      EXPECT_EQ(got.texts[r], profileRowText(sample[static_cast<std::size_t>(got.rows[r])]));
  }
}

TEST(SavedHostRows, LowerText) {
  EXPECT_EQ(lowerText("ABC xyz 09"), "abc xyz 09");
  EXPECT_EQ(lowerText("ÀÉÎÕÜ×ÞŸĀĹŽİ"), "àéîõü×þÿāĺži");
  EXPECT_EQ(lowerText("ΑΩΆΏ ДЖЯЁЇ ẞ Ａ"), "αωάώ джяёї ß ａ");
  EXPECT_EQ(lowerText("ß ı ĸ"), "ß ı ĸ");
}

TEST(SavedHostRows, RowToProfileIndex) {
  const ProfileListing filtered = listProfiles(sample, "lan");  // rows 1, 2, 4, 5
  EXPECT_EQ(profileForRow(filtered.rows, 0), 1);
  EXPECT_EQ(profileForRow(filtered.rows, 2), 4);
  EXPECT_EQ(profileForRow(filtered.rows, 3), 5);
  EXPECT_EQ(profileForRow(filtered.rows, 4), -1);
  EXPECT_EQ(profileForRow(filtered.rows, -1), -1);  // no selection
  EXPECT_EQ(profileForRow({}, 0), -1);
  // Cut to 32 bits this row would be 0 and wrongly give profile 1, so the range check has to come
  // before any narrowing.
  EXPECT_EQ(profileForRow(filtered.rows, std::int64_t{1} << 40), -1);
}

TEST(SavedHostEdits, DeletingAFilteredRowRemovesTheProfileItShows) {
  std::vector<savedProfile> list = sample;
  const ProfileListing filtered = listProfiles(list, "lan");
  // The filtered rows are 1, 2, 4, 5, so row 1 means profile 2. Using the row number itself would
  // delete router.lan.
  const int index = profileForRow(filtered.rows, 1);  // files.lan, the third profile
  ASSERT_FALSE(removeProfile(list, index));
  std::vector<savedProfile> expected = sample;
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(list, expected);
}

TEST(SavedHostEdits, RemoveOutsideTheList) {
  std::vector<savedProfile> list = sample;
  // The sample has six entries, so 6 is the first index past the end.
  for (int index : {-1, 6, 1000}) {
    const Error err = removeProfile(list, index);
    EXPECT_EQ(err.text(), "Select a saved host first.");
  }
  EXPECT_EQ(list, sample);
  std::vector<savedProfile> one = {sample[0]};
  EXPECT_FALSE(removeProfile(one, 0));
  EXPECT_TRUE(one.empty());
}

TEST(SavedHostEdits, ProfileFromForm) {
  // The last three values of the form have no place in a saved profile and do not reach the
  // result.
  const ConnConfig form{"FTP", "files.lan", 2121, "anna", " secret ", 80, 24};
  EXPECT_EQ(profileFromForm(form, "  my nas \t"), profile("my nas", "FTP", "files.lan", 2121, "anna"));
}

TEST(SavedHostEdits, DuplicateRuleAndLimit) {
  std::vector<savedProfile> list = sample;
  // Same protocol, host, port and user under another nickname.
  EXPECT_EQ(addProfile(list, profile("other", "SSH", "10.0.0.5", 22, "admin")).text(),
            "This host profile is already saved.");
  EXPECT_EQ(list, sample);
  // Another user, host in other letter case, another port or protocol: new profiles at the end.
  const savedProfile fresh[] = {
      profile("", "SSH", "10.0.0.5", 22, "root"), profile("", "SSH", "GIT.lan", 22, "git"),
      profile("", "SSH", "git.lan", 2222, "git"), profile("", "Telnet", "git.lan", 22, "git")};
  // The list grows during the loop, so each entry must also differ from those added before it.
  for (const auto& p : fresh) {
    ASSERT_FALSE(addProfile(list, p));
    EXPECT_EQ(list.back(), p);
  }
  EXPECT_EQ(list.size(), sample.size() + 4);

  std::vector<savedProfile> full;
  for (int i = 0; i < 500; ++i) full.push_back(profile("", "SSH", "h" + std::to_string(i), 22, ""));
  const std::vector<savedProfile> before = full;
  // The list is full and h499 is already in it: the duplicate message wins over the limit message.
  EXPECT_EQ(addProfile(full, profile("dup", "SSH", "h499", 22, "")).text(),
            "This host profile is already saved.");
  EXPECT_EQ(addProfile(full, profile("", "SSH", "new", 22, "")).text(),
            "500 saved hosts limit reached. Delete an old host before adding more.");
  EXPECT_EQ(full, before);
  // With 499 entries one more is accepted, so the limit of 500 is itself an allowed size.
  full.pop_back();
  EXPECT_FALSE(addProfile(full, profile("", "SSH", "new", 22, "")));
  EXPECT_EQ(full.size(), 500u);
}

TEST(SavedHostFill, FillsTheFormAndItsMemory) {
  const std::vector<savedProfile> list = {
      profile("nas", "FTP", "files.lan", 2121, "anna"),
      profile("lab", "Console", "COM4", 115200, ""),
      profile("", "Gopher", "old.lan", 70, "x"),
  };
  // A network profile replaces the remembered host and keeps COM9; a Console profile replaces the
  // port name and keeps typed.host.
  const FormMemory memory{"SSH", "typed.host", "COM9"};

  const auto ftp = fillForProfile(list, 0, memory);
  ASSERT_TRUE(ftp);
  EXPECT_EQ(ftp->protocolIndex, 2);
  EXPECT_EQ(ftp->alias, "nas");
  EXPECT_EQ(ftp->host, "files.lan");
  EXPECT_EQ(ftp->port, "2121");  // as stored, not the protocol's default
  EXPECT_EQ(ftp->user, "anna");
  EXPECT_EQ(ftp->memory.lastProtocol, "FTP");
  EXPECT_EQ(ftp->memory.lastNetworkHost, "files.lan");
  EXPECT_EQ(ftp->memory.lastComPort, "COM9");

  const auto console = fillForProfile(list, 1, memory);
  ASSERT_TRUE(console);
  EXPECT_EQ(console->protocolIndex, 3);
  EXPECT_EQ(console->port, "115200");
  EXPECT_EQ(console->memory.lastProtocol, "Console");
  EXPECT_EQ(console->memory.lastNetworkHost, "typed.host");
  EXPECT_EQ(console->memory.lastComPort, "COM4");

  // An unknown protocol leaves the choice alone but is remembered as stored.
  const auto other = fillForProfile(list, 2, memory);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->protocolIndex, -1);
  EXPECT_EQ(other->alias, "");
  EXPECT_EQ(other->host, "old.lan");
  EXPECT_EQ(other->memory.lastProtocol, "Gopher");
  EXPECT_EQ(other->memory.lastNetworkHost, "old.lan");

  // Both ends of the range are refused: -1, which stands for no selection, and 3, the size of the
  // list.
  EXPECT_FALSE(fillForProfile(list, -1, memory));
  EXPECT_FALSE(fillForProfile(list, 3, memory));
}

TEST(SavedHostFill, ProtocolIndex) {
  EXPECT_EQ(protocolIndexOf("SSH"), 0);
  EXPECT_EQ(protocolIndexOf("Telnet"), 1);
  EXPECT_EQ(protocolIndexOf("FTP"), 2);
  EXPECT_EQ(protocolIndexOf("Console"), 3);
  // The match is exact in case and spaces. "Serial" is the label shown for Console, not its stored
  // name.
  for (const char* other : {"ssh", "Serial", "", "SSH "}) EXPECT_EQ(protocolIndexOf(other), -1) << other;
}

}  // namespace
}  // namespace skarvell
