// The fixture of the Windows unit tests that work on files: each test runs in a directory
// of its own under the temporary folder, removed afterwards with what is left in it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tav49 {

class InTemporaryDirectory : public ::testing::Test {
 protected:
  InTemporaryDirectory() {
    before_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("tav49-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount64()));
    std::filesystem::create_directory(dir_);
    std::filesystem::current_path(dir_);
  }
  ~InTemporaryDirectory() override {
    std::filesystem::current_path(before_);
    std::filesystem::remove_all(dir_);
  }
  static std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::filesystem::path before_;
  std::filesystem::path dir_;
};

}  // namespace tav49
