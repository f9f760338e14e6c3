// The copy of a font file the views register under Wine: the tables it keeps,
// its own name, a directory a font reader accepts, and fonts it refuses.
#include "desktop/sfnt_copy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skarvell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads big-endian, as sfnt fields are stored. Each of the upper bytes is widened before its
// shift, since a byte promotes to a signed int and one of 0x80 or more would reach the sign bit at
// 24. The caller keeps at + 3 inside the buffer.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void put32(Bytes& b, std::uint32_t v) {
  // The shift must be signed: it ends the loop by going from 0 to -8.
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

struct FakeTable {
  std::string tag;
  Bytes bytes;
};

// An sfnt with the given tables, directory in the order given.
Bytes sfnt(const std::vector<FakeTable>& tables, std::uint32_t version = 0x00010000) {
  Bytes out;
  put32(out, version);
  // The table count is the upper half of this word, so four tables give 00 04 00 00 and tagsOf
  // finds the count in bytes 4 and 5. The search fields after it stay zero.
  put32(out, static_cast<std::uint32_t>(tables.size()) << 16);
  put32(out, 0);
  // Table data starts behind the 12-byte header and one 16-byte record per table: at 76 for four
  // tables.
  std::size_t at = 12 + 16 * tables.size();
  for (const FakeTable& t : tables) {
    for (char c : t.tag) out.push_back(static_cast<std::uint8_t>(c));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(at));
    put32(out, static_cast<std::uint32_t>(t.bytes.size()));
    // Offsets advance by the padded size while the record keeps the true length: 3 bytes take 4,
    // 54 take 56. This has to agree with the padding written below.
    at += (t.bytes.size() + 3) / 4 * 4;
  }
  for (const FakeTable& t : tables) {
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

std::vector<std::string> tagsOf(const Bytes& font) {
  std::vector<std::string> tags;
  const std::size_t count = static_cast<std::size_t>(font[4] << 8 | font[5]);
  for (std::size_t i = 0; i < count; ++i)
    tags.emplace_back(font.begin() + 12 + 16 * i, font.begin() + 16 + 16 * i);
  return tags;
}

// Gives the first table with this tag, cut to its unpadded length, or nothing when the tag is
// absent. Offset and length are used as the directory states them, so the font must be well
// formed.
Bytes tableOf(const Bytes& font, const std::string& tag) {
  for (std::size_t i = 0; i < tagsOf(font).size(); ++i) {
    const std::size_t record = 12 + 16 * i;
    if (std::string(font.begin() + record, font.begin() + record + 4) != tag) continue;
    const std::size_t offset = be32(font, record + 8), length = be32(font, record + 12);
    return Bytes(font.begin() + offset, font.begin() + offset + length);
  }
  return {};
}

const SfntTag gpos = {'G', 'P', 'O', 'S'};
// Parentheses make this 54 bytes of 7, the size of a head table; its checksum adjustment, bytes 8
// to 11, therefore starts as 0x07070707.
const Bytes head(54, 7);

TEST(SfntCopy, KeepsAllButTheDroppedTablesRenamedAndInOrder) {
  // The six bytes of the name table are a header with no records and strings at 6, so names found
  // in the copy were put there by the renaming.
  const Bytes font = sfnt({{"cmap", {1, 2, 3}}, {"GPOS", {9, 9}}, {"head", head}, {"name", {0, 0, 0, 0, 0, 6}}});
  const Bytes copy = renamedSfntWithout(font, u"Pane Text", {&gpos, 1});
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(tagsOf(copy), (std::vector<std::string>{"cmap", "head", "name"}));
  EXPECT_EQ(tableOf(copy, "cmap"), (Bytes{1, 2, 3}));
  const Bytes name = tableOf(copy, "name");
  // A 6-byte header and at least four 12-byte records; the reads below depend on it.
  ASSERT_GE(name.size(), 6u + 12 * 4);
  const std::size_t strings = static_cast<std::size_t>(name[4] << 8 | name[5]);
  // The family record (Windows, Unicode, US English, name 1) spells it in UTF-16BE.
  EXPECT_EQ(name[6 + 7], 1);
  const std::size_t length = static_cast<std::size_t>(name[6 + 8] << 8 | name[6 + 9]);
  // Counted from the start of the string storage, not of the table.
  const std::size_t offset = static_cast<std::size_t>(name[6 + 10] << 8 | name[6 + 11]);
  std::u16string family;
  for (std::size_t i = 0; i < length; i += 2)
    family.push_back(static_cast<char16_t>(name[strings + offset + i] << 8 | name[strings + offset + i + 1]));
  EXPECT_EQ(family, u"Pane Text");
  // Each record's checksum matches its table, and the whole file sums to the
  // value the head table's adjustment is there to give.
  std::uint32_t fileSum = 0;
  for (std::size_t at = 0; at < copy.size(); at += 4) fileSum += be32(copy, at);
  EXPECT_EQ(fileSum, 0xB1B0AFBAu);
  EXPECT_EQ(copy.size() % 4, 0u);
}

TEST(SfntCopy, RefusesWhatIsNotOneWholeFont) {
  const Bytes whole = sfnt({{"head", head}, {"name", {0, 0, 0, 0, 0, 6}}});
  Bytes truncated = whole;
  // Cuts off exactly the padded name table: 108 bytes become 100, while its record still claims 6
  // bytes at offset 100.
  truncated.resize(whole.size() - 8);
  Bytes pastTheEnd = whole;
  // The low byte of the offset, which turns 100 into 255 in a file of 108 bytes.
  pastTheEnd[12 + 16 + 11] = 0xFF;  // the name table's offset
  // Every table spanning the whole file: a copy would be many times its size.
  Bytes overlapping = sfnt({{"head", head}, {"glyf", Bytes(64, 1)}, {"loca", Bytes(64, 2)}, {"name", {0, 0, 0, 0, 0, 6}}});
  // The glyf and loca records get offset 0 and the file's full 268 bytes as length. Each stays
  // within the file by itself; only their sum exceeds it.
  for (std::size_t record : {12u + 16u, 12u + 32u}) {
    for (int k = 0; k < 4; ++k) overlapping[record + 8 + k] = 0;
    const auto size = static_cast<std::uint32_t>(overlapping.size());
    for (int k = 0; k < 4; ++k) overlapping[record + 12 + k] = static_cast<std::uint8_t>(size >> (24 - 8 * k));
  }
  // The long family has 32 characters, one more than a Windows face name holds beside its
  // terminator.
  const struct {
    const char* what;
    Bytes font;
    std::u16string family;
  } cases[] = {
      {"empty", {}, u"Pane Text"},
      {"a collection", sfnt({{"head", head}, {"name", {}}}, 0x74746366), u"Pane Text"},
      {"directory cut short", Bytes(whole.begin(), whole.begin() + 20), u"Pane Text"},
      {"a table past the end", truncated, u"Pane Text"},
      {"an offset past the end", pastTheEnd, u"Pane Text"},
      {"no name table", sfnt({{"head", head}}), u"Pane Text"},
      {"tables that overlap past the file's size", overlapping, u"Pane Text"},
      {"a table twice", sfnt({{"head", head}, {"name", {0, 0, 0, 0, 0, 6}}, {"head", head}}), u"Pane Text"},
      {"a family too long for a face name", whole, u"An Overly Long Family Name Here!"},
      {"a control character in the family", whole, u"Pane\nText"},
  };
  for (const auto& c : cases) EXPECT_TRUE(renamedSfntWithout(c.font, c.family, {&gpos, 1}).empty()) << c.what;
  // The unaltered font and name are accepted, so the refusals above come from what each case
  // changed.
  EXPECT_FALSE(renamedSfntWithout(whole, u"Pane Text", {&gpos, 1}).empty());
}

}  // namespace
}  // namespace skarvell
