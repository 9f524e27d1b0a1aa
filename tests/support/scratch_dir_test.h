#pragma once
// A fixture with a fresh folder of its own per test, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zi516::testing_support {

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zi516_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The UTF-8 path of `name` (UTF-8) in the folder, as the programs pass paths around.
  std::string Path(const char* name) const {
    const std::u8string path = (dir_ / std::filesystem::path(reinterpret_cast<const char8_t*>(name))).u8string();
    return std::string(path.begin(), path.end());
  }
  std::filesystem::path dir_;
};

}  // namespace zi516::testing_support
