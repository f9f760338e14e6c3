#include "profiles/profile_store.hpp"

#include <ctime>
#include <optional>

#include "common/file_ops.hpp"
#include "common/local_time.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "profiles/config_folder.hpp"
#include "profiles/profile_codec.hpp"
#include "profiles/profile_files.hpp"

namespace skarvell {
namespace {

constexpr const char* kAppFolder = "Skarvell";
constexpr const char* kFileName = "hosts.json";
constexpr const char* kOlderFolder = "Dravenlo";
constexpr const char* kOlderFileName = "profiles.json";

// A current file that was read at start but held no list: its bytes, kept
// until the first save of the run has put them beside it, since that save
// replaces the file.
struct UndecodedFile {
  std::string path;
  std::string bytes;
};
std::optional<UndecodedFile> undecodedCurrent;

// Why the current file could not be read at start although something stands
// at its path (locked by another program, access denied, a failing network
// folder). The list then came from elsewhere, so until a later run reads the
// file no save may replace it.
std::optional<std::string> unreadCurrent;

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  const std::tm local = localTime(now);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Writes the kept bytes to "<file>.broken-<date>-<time>" under a name not yet
// taken.
Error keepUndecoded(const UndecodedFile& file) {
  const std::string base = file.path + ".broken-" + timeStamp();
  std::string name = base;
  for (int n = 2; nameTaken(name) && n < 100; ++n) name = base + "-" + std::to_string(n);
  return writeFileSynced(name, file.bytes, FileCreation::mustBeNew);
}

}  // namespace

std::string profileFile() {
  const std::string folder = userConfigFolder().value_or(".");
  return joinPath(joinPath(folder, kAppFolder), kFileName);
}

std::string logFolder() { return joinPath(parentFolder(profileFile()), "logs"); }

std::vector<savedProfile> loadProfiles() {
  undecodedCurrent.reset();
  unreadCurrent.reset();
  const std::string path = profileFile();
  FileRead read = readWholeFile(path);
  const bool fromCurrent = !read.err;
  if (!fromCurrent) {
    if (!read.missing) unreadCurrent = read.err.text();
    const std::optional<std::string> folder = userConfigFolder();
    if (!folder) return {};
    read = readWholeFile(joinPath(joinPath(*folder, kOlderFolder), kOlderFileName));
    if (read.err) return {};
  }
  DecodedProfiles decoded = decodeProfiles(read.bytes);
  if (fromCurrent && !decoded.decoded && !trimSpace(read.bytes).empty())
    undecodedCurrent = UndecodedFile{path, std::move(read.bytes)};
  if (decoded.list.size() > maxProfiles) decoded.list.resize(maxProfiles);
  return std::move(decoded.list);
}

Error saveProfiles(const std::vector<savedProfile>& list) {
  const std::string path = profileFile();
  if (unreadCurrent)
    return Error("Unable to save host profiles: the saved-host file could not be read at start (" +
                 *unreadCurrent + "), so it is kept as it is; start the program again to load it");
  // A folder that cannot be made shows up as a failed write just below.
  (void)makeFolders(parentFolder(path));
  if (undecodedCurrent) {
    if (Error err = keepUndecoded(*undecodedCurrent))
      return Error("Unable to save host profiles: " + err.text());
    undecodedCurrent.reset();
  }
  const std::string bytes = encodeProfiles(list);
  const std::string temp = path + ".tmp";
  if (Error err = writeFileSynced(temp, bytes))
    return Error("Unable to save host profiles: " + err.text());
  if (Error err = replaceFile(temp, path)) return Error("Unable to save hosts: " + err.text());
  return {};
}

}  // namespace skarvell
