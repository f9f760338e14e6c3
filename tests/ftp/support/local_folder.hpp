#pragma once
// A fresh host folder for local files of a test, removed afterwards.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/host_process.hpp"

namespace skarvell::test {

struct LocalFolder {
  std::string host = makeHostTempDir("ftp-local");
  LocalFolder() = default;
  LocalFolder(const LocalFolder&) = delete;
  LocalFolder& operator=(const LocalFolder&) = delete;
  ~LocalFolder() { runHostShell("rm -rf " + host); }

  // The path under which this process opens name in the folder.
  std::string path(const std::string& name) const { return localPath(host + "/" + name); }
  std::string read(const std::string& name) const { return readHostFile(host + "/" + name); }
  bool write(const std::string& name, const std::string& content) const {
    return writeHostFile(host + "/" + name, content);
  }
  // The names in the folder (not recursive), sorted.
  std::vector<std::string> names(const std::string& sub = {}) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(localPath(sub.empty() ? host : host + "/" + sub), ec))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace skarvell::test
