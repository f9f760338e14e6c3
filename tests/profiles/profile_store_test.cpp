#include "profiles/profile_store.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "config_scope.hpp"
#include "profiles/profile_codec.hpp"
#include "profiles/profile_edits.hpp"

namespace skarvell {
namespace {
namespace fs = std::filesystem;
using test::ConfigScope;
using test::fileBytes;
using test::putFile;

savedProfile host(int i) {
  return savedProfile{"", "SSH", "host" + std::to_string(i), 22, "u"};
}

std::vector<savedProfile> hosts(int from, int count) {
  std::vector<savedProfile> out;
  for (int i = from; i < from + count; ++i) out.push_back(host(i));
  return out;
}

class ProfileStore : public ::testing::Test {
protected:
  // Loading the empty folder also clears what an earlier test's load left behind.
  ProfileStore() { loadProfiles(); }

  ConfigScope config;
  std::string current() const { return config.path({"Skarvell", "hosts.json"}); }
  std::string older() const { return config.path({"Dravenlo", "profiles.json"}); }

  std::vector<std::string> brokenCopies() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(config.path({"Skarvell"})))) {
      const std::string name = e.path().filename().string();
      if (name.rfind("hosts.json.broken-", 0) == 0) out.push_back(e.path().string());
    }
    return out;
  }
};

TEST_F(ProfileStore, FileIsInTheConfigurationFolder) {
  EXPECT_EQ(profileFile(), current());
  ConfigScope none(ConfigScope::Kind::none);
#ifdef _WIN32
  EXPECT_EQ(profileFile(), ".\\Skarvell\\hosts.json");
#else
  EXPECT_EQ(profileFile(), "./Skarvell/hosts.json");
#endif
}

TEST_F(ProfileStore, SavesAndLoadsThroughMissingFolders) {
  EXPECT_TRUE(loadProfiles().empty());
  const std::vector<savedProfile> list = {{"web & <db>", "SSH", "10.0.0.5", 22, "admin"}, host(2)};
  ASSERT_FALSE(saveProfiles(list));
  EXPECT_EQ(fileBytes(current()), encodeProfiles(list));
  EXPECT_FALSE(fs::exists(current() + ".tmp"));
  EXPECT_EQ(loadProfiles(), list);
  // Deleting the last profile writes an empty array.
  ASSERT_FALSE(saveProfiles({}));
  EXPECT_EQ(fileBytes(current()), "[]");
}

TEST_F(ProfileStore, OlderFileReadWhenCurrentIsMissingAndNeverWritten) {
  const std::string olderBytes = encodeProfiles(hosts(1, 3));
  putFile(older(), olderBytes);
  std::vector<savedProfile> list = loadProfiles();
  ASSERT_EQ(list, hosts(1, 3));
  ASSERT_FALSE(addProfile(list, host(4)));
  ASSERT_FALSE(saveProfiles(list));
  EXPECT_EQ(decodeProfiles(fileBytes(current()).value_or("")).list, hosts(1, 4));
  EXPECT_EQ(fileBytes(older()), olderBytes);
  EXPECT_EQ(loadProfiles(), hosts(1, 4));  // from now on the current file is read
}

TEST_F(ProfileStore, OlderFileOnlyWhenCurrentCannotBeRead) {
  putFile(older(), encodeProfiles(hosts(1, 3)));
  putFile(current(), "");
  EXPECT_TRUE(loadProfiles().empty());  // an empty current file hides the older one
  putFile(current(), "null");
  EXPECT_TRUE(loadProfiles().empty());
  fs::remove(current());
  fs::create_directory(current());  // a folder cannot be read as a file
  EXPECT_EQ(loadProfiles(), hosts(1, 3));
  fs::remove(older());
  EXPECT_TRUE(loadProfiles().empty());
}

// Something stands at the current file's path but cannot be read at start:
// the list comes from the older file, and no save of this run replaces the
// current file, even after it has become readable (a lock released).
TEST_F(ProfileStore, CurrentFileUnreadableAtStartIsNeverReplaced) {
  struct Way {
    const char* name;
    std::function<void()> block, unblock;
  };
  const std::string kept = encodeProfiles(hosts(1, 3));
  std::vector<Way> ways = {{"a folder",
                            [&] {
                              fs::remove(current());
                              fs::create_directory(current());
                            },
                            [&] {
                              fs::remove(current());
                              putFile(current(), kept);
                            }}};
#ifdef _WIN32
  HANDLE lock = INVALID_HANDLE_VALUE;
  ways.push_back({"a file opened without sharing",
                  [&] {
                    lock = CreateFileW(fs::path(current()).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
                  },
                  [&] { CloseHandle(lock); }});
#endif
  putFile(older(), encodeProfiles(hosts(7, 2)));
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    putFile(current(), kept);
    w.block();
    EXPECT_EQ(loadProfiles(), hosts(7, 2));
    w.unblock();

    const Error err = saveProfiles(hosts(7, 3));
    ASSERT_TRUE(err);
    std::printf("%s\n", err.text().c_str());
    EXPECT_EQ(err.text().rfind("Unable to save host profiles: ", 0), 0u) << err.text();
    EXPECT_EQ(fileBytes(current()), kept);
    EXPECT_FALSE(fs::exists(current() + ".tmp"));
    EXPECT_TRUE(saveProfiles(hosts(7, 4)));  // every save of the run

    // The next run reads it and may save again.
    EXPECT_EQ(loadProfiles(), hosts(1, 3));
    ASSERT_FALSE(saveProfiles(hosts(1, 4)));
    EXPECT_EQ(fileBytes(current()), encodeProfiles(hosts(1, 4)));
  }
}

TEST_F(ProfileStore, LoadsTheFirst500) {
  putFile(current(), encodeProfiles(hosts(0, 600)));
  std::vector<savedProfile> list = loadProfiles();
  ASSERT_EQ(list, hosts(0, 500));
  ASSERT_FALSE(removeProfile(list, 0));
  ASSERT_FALSE(saveProfiles(list));
  EXPECT_EQ(decodeProfiles(fileBytes(current()).value_or("")).list, hosts(1, 499));
}

TEST_F(ProfileStore, FolderBlockedByAFile) {
  putFile(config.path({"Skarvell"}), "not a folder");
  std::vector<savedProfile> list;
  ASSERT_FALSE(addProfile(list, host(1)));
  const Error err = saveProfiles(list);
  ASSERT_TRUE(err);
  std::printf("%s\n", err.text().c_str());
  const std::string prefix = "Unable to save host profiles: ";
  EXPECT_EQ(err.text().rfind(prefix, 0), 0u) << err.text();
  EXPECT_GT(err.text().size(), prefix.size() + 10) << err.text();  // carries the platform's text
  EXPECT_EQ(list, hosts(1, 1));  // the change stays in the list
  EXPECT_EQ(fileBytes(config.path({"Skarvell"})), "not a folder");
}

TEST_F(ProfileStore, CurrentFileThatCannotBeReplaced) {
  // A folder with something in it stands where the file belongs.
  putFile(config.path({"Skarvell", "hosts.json", "keep"}), "x");
  const Error err = saveProfiles(hosts(1, 2));
  ASSERT_TRUE(err);
  std::printf("%s\n", err.text().c_str());
  EXPECT_EQ(err.text().rfind("Unable to save hosts: ", 0), 0u) << err.text();
  EXPECT_EQ(fileBytes(current() + ".tmp"), encodeProfiles(hosts(1, 2)));  // left behind
  EXPECT_EQ(fileBytes(config.path({"Skarvell", "hosts.json", "keep"})), "x");
}

TEST_F(ProfileStore, UndecodableFileIsKeptBeforeTheFirstSave) {
  const std::string broken = "[{\"name\":\"half a file\",\"host\":";
  putFile(current(), broken);
  putFile(older(), encodeProfiles(hosts(7, 2)));
  EXPECT_TRUE(loadProfiles().empty());  // loads as empty; the older file is not read
  EXPECT_TRUE(brokenCopies().empty());  // nothing is written by loading

  ASSERT_FALSE(saveProfiles(hosts(1, 1)));
  std::vector<std::string> copies = brokenCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(fileBytes(copies[0]), broken);
  EXPECT_EQ(fileBytes(current()), encodeProfiles(hosts(1, 1)));

  ASSERT_FALSE(saveProfiles(hosts(1, 2)));  // once per run
  EXPECT_EQ(brokenCopies().size(), 1u);

  // A second run that loads another broken file keeps that one too, beside the first.
  putFile(current(), "{\"hosts\": []}");
  EXPECT_TRUE(loadProfiles().empty());
  ASSERT_FALSE(saveProfiles(hosts(1, 3)));
  copies = brokenCopies();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_TRUE(fileBytes(copies[0]) == "{\"hosts\": []}" || fileBytes(copies[1]) == "{\"hosts\": []}");
}

TEST_F(ProfileStore, NothingKeptForEmptyOrReadableFiles) {
  for (const std::string bytes : {"", " \r\n", "[]", "[{\"host\":\"h\"}]"}) {
    putFile(current(), bytes);
    loadProfiles();
    ASSERT_FALSE(saveProfiles(hosts(1, 1)));
    EXPECT_TRUE(brokenCopies().empty()) << "for '" << bytes << "'";
  }
}

}  // namespace
}  // namespace skarvell
