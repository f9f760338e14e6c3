#include "common/file_ops.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/paths.hpp"

namespace skarvell {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class FileOps : public ::testing::Test {
protected:
  void SetUp() override {
    const fs::path dir = fs::temp_directory_path() /
                         ("skarvell-file-ops-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    folder = dir.string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  std::string at(const std::string& name) const { return joinPath(folder, name); }

  // Creates or truncates the file, writes the bytes and flushes them: 0 or the first error.
  static int put(const std::string& path, std::string_view bytes,
                 FileCreation creation = FileCreation::createOrTruncate) {
    PlatformFile f;
    if (int code = f.open(path, {FileAccess::write, creation, FileSharing::none, 0600})) return code;
    if (int code = f.writeAll(bytes).code) return code;
    if (int code = f.flushToDisk()) return code;
    return f.close();
  }

  static std::string contentOf(const std::string& path) {
    PlatformFile f;
    if (f.open(path, {}) != 0) return "<cannot open>";
    std::string out;
    char buf[7];  // smaller than the files, so reads go on to the end
    for (int i = 0; i < 1000; ++i) {
      const FileTransfer got = f.readSome(buf);
      if (got.code) return "<read error>";
      if (got.count == 0) return out;
      out.append(buf, got.count);
    }
    return "<no end>";
  }

  std::string folder;
};

TEST_F(FileOps, WriteFlushRenameReplacesTheFileInOneStep) {
  const std::string target = at("hosts \xc3\xa9.json");  // a UTF-8 name reaches the system intact
  const std::string temp = target + ".tmp";
  ASSERT_EQ(put(target, "old content"), 0);
  ASSERT_EQ(put(temp, "the new, longer content", FileCreation::mustBeNew), 0);
  EXPECT_EQ(contentOf(target), "old content");  // untouched until the rename

  ASSERT_EQ(renameOver(temp, target), 0);
  EXPECT_EQ(contentOf(target), "the new, longer content");
  EXPECT_FALSE(nameTaken(temp));
  EXPECT_TRUE(fs::exists(fs::path(folder) / fs::path(u8"hosts \u00e9.json")));
}

TEST_F(FileOps, AFailedStepKeepsTheOldContent) {
  const std::string target = at("hosts.json");
  ASSERT_EQ(put(target, "old content"), 0);

  // A new file may not take an existing name: nothing is truncated.
  EXPECT_NE(put(target, "new", FileCreation::mustBeNew), 0);
  EXPECT_EQ(contentOf(target), "old content");

  // A rename whose source is gone fails as missing and leaves the target.
  const int missing = renameOver(at("gone.tmp"), target);
  EXPECT_NE(missing, 0);
  EXPECT_TRUE(isMissingCode(missing));
  EXPECT_EQ(contentOf(target), "old content");

  // A rename into a folder that does not exist keeps the source where it was.
  ASSERT_EQ(put(at("new.tmp"), "new content"), 0);
  EXPECT_NE(renameOver(at("new.tmp"), joinPath(at("no-such-folder"), "hosts.json")), 0);
  EXPECT_EQ(contentOf(at("new.tmp")), "new content");
  EXPECT_EQ(contentOf(target), "old content");
}

TEST_F(FileOps, RemoveTakesTheFileAwayOnce) {
  const std::string path = at("part");
  ASSERT_EQ(put(path, "x"), 0);
  ASSERT_TRUE(pathExists(path));
  EXPECT_EQ(removeFileAt(path), 0);
  EXPECT_FALSE(pathExists(path));
  EXPECT_FALSE(nameTaken(path));
  const int again = removeFileAt(path);
  EXPECT_NE(again, 0);
  EXPECT_TRUE(isMissingCode(again));
  EXPECT_EQ(fileError("remove", path, again).text().rfind("remove " + path + ": ", 0), 0u);
}

TEST_F(FileOps, FoldersAreMadeWithTheirParentsAndTold) {
  const std::string deep = joinPath(joinPath(at("a"), "b"), "c");
  EXPECT_FALSE(isFolder(deep));
  EXPECT_EQ(makeFolders(deep), 0);
  EXPECT_TRUE(isFolder(deep));
  EXPECT_EQ(makeFolders(deep), 0);  // already there
  EXPECT_EQ(parentFolder(deep), joinPath(at("a"), "b"));

  ASSERT_EQ(put(at("file"), "x"), 0);
  EXPECT_FALSE(isFolder(at("file")));
  EXPECT_NE(makeFolders(joinPath(at("file"), "sub")), 0);  // a file stands on the way
}

TEST_F(FileOps, ClosedFilesRefuseWorkAndCloseTwiceIsHarmless) {
  PlatformFile f;
  EXPECT_FALSE(f.isOpen());
  EXPECT_NE(f.writeAll("x").code, 0);
  EXPECT_NE(f.flushToDisk(), 0);
  EXPECT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(at("f"), {FileAccess::readWrite, FileCreation::mustBeNew, FileSharing::read}), 0);
  EXPECT_TRUE(f.isOpen());
  EXPECT_FALSE(f.isFolder());
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_NE(f.open(at("missing"), {}), 0);
  EXPECT_FALSE(f.isOpen());
}

}  // namespace
}  // namespace skarvell
