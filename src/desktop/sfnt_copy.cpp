#include "desktop/sfnt_copy.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

namespace skarvell {
namespace {

constexpr std::size_t headerSize = 12;
constexpr std::size_t recordSize = 16;

std::uint32_t be16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return be16(bytes, at) << 16 | be16(bytes, at + 2);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void padToFour(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// The sum of a table's (or the file's) big-endian 32-bit words, the last one
// padded with zeros, as the table directory records it.
std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word = word << 8 | (at + i < bytes.size() ? bytes[at + i] : 0u);
    sum += word;
  }
  return sum;
}

bool isSingleSfnt(std::uint32_t version) {
  return version == 0x00010000 || version == 0x4F54544F /* OTTO */ || version == 0x74727565 /* true */;
}

// A name table (format 0) with the family, its style, the full name and the
// PostScript name, in the Windows platform's Unicode encoding, US English: the
// records by which a system finds a font.
std::vector<std::uint8_t> nameTable(std::u16string_view family) {
  std::u16string postScript;
  for (char16_t c : family)
    if (c != u' ') postScript.push_back(c);
  struct Record {
    std::uint32_t id;
    std::u16string_view text;
  };
  const Record records[] = {{1, family}, {2, u"Regular"}, {4, family}, {6, postScript}};
  constexpr std::uint32_t count = sizeof records / sizeof records[0];
  std::vector<std::uint8_t> table;
  put16(table, 0);
  put16(table, count);
  put16(table, 6 + 12 * count);
  std::vector<std::uint8_t> strings;
  for (const Record& record : records) {
    put16(table, 3);  // Windows
    put16(table, 1);  // Unicode BMP
    put16(table, 0x409);
    put16(table, record.id);
    put16(table, static_cast<std::uint32_t>(2 * record.text.size()));
    put16(table, static_cast<std::uint32_t>(strings.size()));
    for (char16_t c : record.text) put16(strings, c);
  }
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

struct Table {
  std::uint32_t tag;
  std::span<const std::uint8_t> bytes;
};

}  // namespace

std::vector<std::uint8_t> renamedSfntWithout(std::span<const std::uint8_t> font, std::u16string_view family,
                                             std::span<const SfntTag> dropped) {
  if (family.empty() || family.size() > 31 ||
      std::any_of(family.begin(), family.end(), [](char16_t c) { return c < 0x20; }))
    return {};
  if (font.size() < headerSize || !isSingleSfnt(be32(font, 0))) return {};
  const std::size_t count = be16(font, 4);
  if (font.size() < headerSize + recordSize * count) return {};

  const auto tagOf = [](const SfntTag& name) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 8 |
           static_cast<std::uint8_t>(name[3]);
  };
  constexpr std::uint32_t nameTag = 0x6E616D65;  // name
  constexpr std::uint32_t headTag = 0x68656164;  // head
  const std::vector<std::uint8_t> names = nameTable(family);
  std::vector<Table> tables;
  bool named = false;
  // Tables of a sound font do not overlap: what they hold together fits in
  // the file, so a directory whose tables all span the file cannot make the
  // copy many times its size.
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = headerSize + recordSize * i;
    const std::uint32_t tag = be32(font, record);
    const std::size_t offset = be32(font, record + 8);
    const std::size_t length = be32(font, record + 12);
    if (offset > font.size() || length > font.size() - offset) return {};
    total += length;
    if (total > font.size()) return {};
    if (tag == nameTag) {
      named = true;
      tables.push_back({tag, names});
      continue;
    }
    if (std::any_of(dropped.begin(), dropped.end(), [&](const SfntTag& d) { return tagOf(d) == tag; })) continue;
    tables.push_back({tag, font.subspan(offset, length)});
  }
  if (!named) return {};
  // Readers may search the directory by halves: keep it in order of tags,
  // each once.
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
  if (std::adjacent_find(tables.begin(), tables.end(), [](const Table& a, const Table& b) {
        return a.tag == b.tag;
      }) != tables.end())
    return {};

  std::vector<std::uint8_t> out;
  put32(out, be32(font, 0));
  const auto kept = static_cast<std::uint32_t>(tables.size());
  std::uint32_t power = 1, selector = 0;
  while (power * 2 <= kept) {
    power *= 2;
    ++selector;
  }
  put16(out, kept);
  put16(out, power * 16);
  put16(out, selector);
  put16(out, kept * 16 - power * 16);
  out.resize(headerSize + recordSize * kept);
  std::size_t headAt = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::size_t at = out.size();
    out.insert(out.end(), tables[i].bytes.begin(), tables[i].bytes.end());
    // The head table's whole-file checksum adjustment counts as zero in its
    // own checksum, and is set once the file is whole.
    if (tables[i].tag == headTag && tables[i].bytes.size() >= 12) {
      headAt = at;
      set32(out, at + 8, 0);
    }
    const std::size_t record = headerSize + recordSize * i;
    set32(out, record, tables[i].tag);
    set32(out, record + 4, checksum(std::span(out).subspan(at)));
    set32(out, record + 8, static_cast<std::uint32_t>(at));
    set32(out, record + 12, static_cast<std::uint32_t>(tables[i].bytes.size()));
    padToFour(out);
  }
  if (headAt != 0) set32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
  return out;
}

}  // namespace skarvell
