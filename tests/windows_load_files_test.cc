// The Windows file work in a temporary directory: the bytes on disk, the directory
// entered only when it is a plain one, the kind of file a test file opened, the quit's
// deletion of its own files only, and failures that carry the system's error and the
// operation.
#include "host/windows_load_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "base/failure.h"
#include "windows_temporary_directory.h"

namespace tav49 {
namespace {

namespace fs = std::filesystem;

class WindowsLoadFilesIn : public InTemporaryDirectory {
 protected:
  // The failure a call throws; a Failure with number 0 when it throws none.
  template <typename Call>
  static Failure failureOf(Call call) {
    try {
      call();
    } catch (const Failure& failure) {
      return failure;
    }
    return Failure(0, "no failure");
  }
};

TEST_F(WindowsLoadFilesIn, OneWritePerPieceGivesTheBytesAndAnOpenEmptiesTheFile) {
  WindowsLoadFiles files;
  files.open(1, {L"WS1", "WS1"});
  files.write(1, "\"12\"");
  files.write(1, "\r\n");
  files.close(1);
  EXPECT_EQ(contents("WS1"), "\"12\"\r\n");
  files.open(1, {L"WS1", "WS1"});
  files.close(1);
  EXPECT_EQ(contents("WS1"), "");
}

TEST_F(WindowsLoadFilesIn, FileNumbersOutOfUseAreFailures) {
  WindowsLoadFiles files;
  EXPECT_EQ(failureOf([&] { files.write(2, "x"); }).number(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(failureOf([&] { files.close(0); }).number(), ERROR_INVALID_HANDLE);
  files.open(3, {L"WS3", "WS3"});
  EXPECT_EQ(failureOf([&] { files.open(3, {L"WS3", "WS3"}); }).number(), ERROR_INVALID_HANDLE);
}

TEST_F(WindowsLoadFilesIn, AnExistingDirectoryIsAFailureWithTheSystemsWordsAndTheName) {
  createDirectory({L"WS", "WS"});
  const Failure failure = failureOf([] { createDirectory({L"WS", "WS"}); });
  EXPECT_EQ(failure.number(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(failure.operation(), "make directory WS");
  EXPECT_FALSE(std::string(failure.what()).empty());
  EXPECT_EQ(failure.line().rfind("Tav49: error 183: ", 0), 0u) << failure.line();
}

TEST_F(WindowsLoadFilesIn, OnlyAPlainDirectoryIsEntered) {
  createDirectory({L"WS", "WS"});
  enterDirectory({L"WS", "WS"});
  EXPECT_EQ(fs::current_path().filename(), "WS");
  fs::current_path(dir_);

  std::ofstream("FILE") << "not a directory";
  EXPECT_NE(failureOf([] { enterDirectory({L"FILE", "FILE"}); }).number(), 0);
  EXPECT_EQ(failureOf([] { enterDirectory({L"GONE", "GONE"}); }).number(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(fs::current_path(), dir_);
}

TEST_F(WindowsLoadFilesIn, TheQuitDeletesItsOwnFilesAndKeepsTheOperators) {
  std::array<WindowsFileName, 15> names;
  for (int k = 1; k <= 15; ++k) names[k - 1] = windowsFileName("WS" + std::to_string(k));
  for (int k = 1; k <= 14; ++k) std::ofstream("WS" + std::to_string(k)) << "x";  // 15 is gone
  std::ofstream("NOTES") << "the operator's";
  const auto deleteThem = [&] { deleteFiles(names); };
  deleteThem();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(".")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"NOTES"});

  const Failure none = failureOf(deleteThem);
  EXPECT_EQ(none.number(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none.operation(), "delete WS1 to WS15");

  // A directory under a test file's name took none of the writes: a failure, and the
  // files before it are gone all the same.
  std::ofstream("WS1") << "x";
  fs::create_directory("WS2");
  const Failure directory = failureOf(deleteThem);
  EXPECT_EQ(directory.number(), ERROR_BAD_FILE_TYPE);
  EXPECT_EQ(directory.operation(), "delete WS2");
  EXPECT_FALSE(fs::exists("WS1"));
  EXPECT_TRUE(fs::is_directory("WS2"));
}

// A device in a test file's place (here the null device, which a name can reach on
// Windows) would take the writes and lose them: the first open of each number, and the
// first after checkKinds (the shell), looks at what it opened; the passes between do not.
TEST_F(WindowsLoadFilesIn, ADeviceInATestFilesPlaceIsFoundOnTheFirstPassAndAfterTheShell) {
  WindowsLoadFiles files;
  const Failure first = failureOf([&] { files.open(1, {L"NUL", "WS1"}); });
  EXPECT_EQ(first.number(), ERROR_BAD_FILE_TYPE);
  EXPECT_EQ(first.operation(), "create WS1");
  EXPECT_EQ(std::string(first.what()), "not a regular file");
  EXPECT_EQ(failureOf([&] { files.write(1, "x"); }).number(), ERROR_INVALID_HANDLE)
      << "the device is closed again";

  files.open(2, {L"WS2", "WS2"});
  files.close(2);
  files.open(2, {L"NUL", "WS2"});  // a steady pass: no look
  files.close(2);
  files.checkKinds();
  EXPECT_EQ(failureOf([&] { files.open(2, {L"NUL", "WS2"}); }).number(), ERROR_BAD_FILE_TYPE);
  files.open(3, {L"WS3", "WS3"});
  files.close(3);
}

// A hard link in a test file's place shares a file elsewhere: the opens that look refuse
// it before anything empties it.
TEST_F(WindowsLoadFilesIn, AHardLinkIsRefusedAndItsFileKeptOnTheFirstPassAndAfterTheShell) {
  std::ofstream("precious", std::ios::binary) << "keep me";
  ASSERT_TRUE(CreateHardLinkW(L"WS1", L"precious", nullptr));
  WindowsLoadFiles files;
  const Failure first = failureOf([&] { files.open(1, {L"WS1", "WS1"}); });
  EXPECT_EQ(first.number(), ERROR_BAD_FILE_TYPE);
  EXPECT_EQ(first.operation(), "create WS1");
  EXPECT_EQ(std::string(first.what()), "a file with other links");
  EXPECT_EQ(contents("precious"), "keep me");

  files.open(2, {L"WS2", "WS2"});
  files.write(2, "pass");
  files.close(2);
  ASSERT_TRUE(DeleteFileW(L"WS2"));
  ASSERT_TRUE(CreateHardLinkW(L"WS2", L"precious", nullptr));
  files.checkKinds();
  EXPECT_EQ(failureOf([&] { files.open(2, {L"WS2", "WS2"}); }).number(), ERROR_BAD_FILE_TYPE);
  EXPECT_EQ(contents("precious"), "keep me");
  files.open(3, {L"WS3", "WS3"});  // a file of one link is emptied as ever
  EXPECT_EQ(contents("WS3"), "");
  files.close(3);
}

}  // namespace
}  // namespace tav49
