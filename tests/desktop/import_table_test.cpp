// The program's static imports: the loader resolves them before any of the
// program's code runs, searching the program's folder first, so only DLLs
// that Windows always takes from System32 (its KnownDLLs list, and API sets)
// may be imported. Anything else must be loaded at run time from System32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/host_process.hpp"

namespace {

// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of
// Windows 10 and 11, plus ntdll, which every process has loaded first.
const std::set<std::string> knownDlls = {
    "advapi32.dll", "clbcatq.dll",  "combase.dll",  "comdlg32.dll", "coml2.dll",    "difxapi.dll",
    "gdi32.dll",    "gdiplus.dll",  "imagehlp.dll", "imm32.dll",    "kernel32.dll", "msctf.dll",
    "msvcrt.dll",   "normaliz.dll", "nsi.dll",      "ntdll.dll",    "ole32.dll",    "oleaut32.dll",
    "psapi.dll",    "rpcrt4.dll",   "sechost.dll",  "setupapi.dll", "shcore.dll",   "shell32.dll",
    "shlwapi.dll",  "user32.dll",   "wldap32.dll",  "ws2_32.dll"};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads little-endian values out of a file image, refusing reads past its end.
class Image {
public:
  explicit Image(std::string bytes) : content(std::move(bytes)) {}
  template <class T>
  std::optional<T> at(std::size_t offset) const {
    if (offset > content.size() || content.size() - offset < sizeof(T)) return std::nullopt;
    T value{};
    std::memcpy(&value, content.data() + offset, sizeof(T));
    return value;
  }
  std::optional<std::string> textAt(std::size_t offset) const {
    if (offset >= content.size()) return std::nullopt;
    const std::size_t end = content.find('\0', offset);
    if (end == std::string::npos) return std::nullopt;
    return content.substr(offset, end - offset);
  }

private:
  std::string content;
};

struct Section {
  std::uint32_t address, size, fileOffset;
};

// Names of the DLLs in a PE32+ file's import directory (the delay-load
// directory too), or a reason why they could not be read.
std::vector<std::string> importedDlls(const Image& pe, std::string& why) {
  const auto ntAt = pe.at<std::uint32_t>(0x3C);
  if (!ntAt || pe.at<std::uint32_t>(*ntAt) != 0x00004550u) return why = "no PE header", std::vector<std::string>{};
  const std::size_t fileHeader = *ntAt + 4;
  const auto sectionCount = pe.at<std::uint16_t>(fileHeader + 2);
  const auto optionalSize = pe.at<std::uint16_t>(fileHeader + 16);
  const std::size_t optionalHeader = fileHeader + 20;
  if (!sectionCount || !optionalSize || pe.at<std::uint16_t>(optionalHeader) != 0x20Bu)
    return why = "not a PE32+ file", std::vector<std::string>{};
  std::vector<Section> sections;
  const std::size_t sectionTable = optionalHeader + *optionalSize;
  for (std::size_t i = 0; i < *sectionCount; ++i) {
    const std::size_t s = sectionTable + i * 40;
    const auto size = pe.at<std::uint32_t>(s + 8), address = pe.at<std::uint32_t>(s + 12),
               offset = pe.at<std::uint32_t>(s + 20);
    if (!size || !address || !offset) return why = "bad section table", std::vector<std::string>{};
    sections.push_back({*address, *size, *offset});
  }
  auto fileOffset = [&](std::uint32_t rva) -> std::optional<std::size_t> {
    for (const Section& s : sections)
      if (rva >= s.address && rva - s.address < s.size) return s.fileOffset + (rva - s.address);
    return std::nullopt;
  };
  std::vector<std::string> names;
  // Data directories 1 (imports, 20-byte entries, name at +12) and 13
  // (delay-load imports, 32-byte entries, name at +4).
  const struct {
    int directory;
    std::size_t entrySize, nameAt;
  } tables[] = {{1, 20, 12}, {13, 32, 4}};
  for (const auto& table : tables) {
    const auto rva = pe.at<std::uint32_t>(optionalHeader + 112 + 8 * static_cast<std::size_t>(table.directory));
    if (!rva) return why = "no data directories", std::vector<std::string>{};
    if (*rva == 0) continue;
    const auto start = fileOffset(*rva);
    if (!start) return why = "directory outside every section", std::vector<std::string>{};
    for (std::size_t i = 0; i < 4096; ++i) {
      const auto nameRva = pe.at<std::uint32_t>(*start + i * table.entrySize + table.nameAt);
      if (!nameRva) return why = "directory runs past the file", std::vector<std::string>{};
      if (*nameRva == 0) break;
      const auto at = fileOffset(*nameRva);
      const auto name = at ? pe.textAt(*at) : std::nullopt;
      if (!name) return why = "unreadable DLL name", std::vector<std::string>{};
      names.push_back(*name);
    }
  }
  return names;
}

TEST(ImportTable, OnlySystemLibrariesThatCannotBePlantedAreImported) {
  const Image program(skarvell::test::readHostFile(SKARVELL_PROGRAM_PATH));
  std::string why;
  const std::vector<std::string> dlls = importedDlls(program, why);
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_FALSE(dlls.empty());
  for (const std::string& dll : dlls) {
    const std::string name = lower(dll);
    const bool apiSet = name.rfind("api-ms-win-", 0) == 0 || name.rfind("ext-ms-win-", 0) == 0;
    EXPECT_TRUE(apiSet || knownDlls.count(name) == 1)
        << dll << " is imported, but Windows would look for it beside the program first";
  }
  EXPECT_TRUE(std::find(dlls.begin(), dlls.end(), "KERNEL32.dll") != dlls.end() ||
              std::find(dlls.begin(), dlls.end(), "kernel32.dll") != dlls.end());
}

}  // namespace
