// Scratch folders of the tests: one named after the running test under the test build tree
// (kept after the test for a look, cleared by the next run), or one of a unique name under
// the system's temporary folder, and a guard that makes a folder the current one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_common {

namespace fs = std::filesystem;

// "Suite.Test" of the running test, a parameterised name's '/' made '_'.
inline std::string test_folder_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// A fresh empty folder <test build tree>/<area>/<name>, named after the running test
// unless a name is given.
inline fs::path fresh_dir(const std::string& area, const std::string& name = test_folder_name()) {
  const fs::path dir = fs::path(VELSIFT_TEST_BIN_DIR) / area / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A new folder <system temporary folder>/<prefix>XXXXXX; empty when none could be made.
inline fs::path unique_temp_dir(const std::string& prefix) {
  std::string name = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(name.data()) == nullptr) return {};
  return name;
}

// Copies every file of a fixture folder (relative to the source tree) into dir.
inline void copy_fixture(const std::string& source_relative, const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(fs::path(VELSIFT_SOURCE_DIR) / source_relative))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

// The folder is the current one while the guard lives; the one before comes back after.
class Current_Dir {
 public:
  explicit Current_Dir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~Current_Dir() {
    std::error_code ec;
    fs::current_path(old_, ec);
  }
  Current_Dir(const Current_Dir&) = delete;
  Current_Dir& operator=(const Current_Dir&) = delete;
  const fs::path& before() const { return old_; }

 private:
  fs::path old_;
};

}  // namespace test_common
