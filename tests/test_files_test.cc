// The file work on a real temporary directory.
#include "host/test_files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "screen/failure.h"

namespace tav49 {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and path then holds the
// name of the directory it created.
std::string makeTemporaryDirectory() {
  std::string path = (fs::temp_directory_path() / "tav49-test-XXXXXX").string();
  if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return path;
}

// A file that can't be opened gives an empty string, just as an empty file does, so a test that
// cares about the difference must check existence separately.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller looks at it.
  std::ofstream(path, std::ios::binary) << content;
}

// Expects action to throw Failure with the given number.
void expectFailure(const std::function<void()>& action, int number) {
  try {
    action();
    ADD_FAILURE() << "no failure, expected number " << number;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), number) << failure.what();
  }
}

// Each test runs inside a fresh temporary directory, removed afterwards.
class TestFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the change of directory below, because TearDown needs it to get back.
    home_ = fs::current_path();
    dir_ = makeTemporaryDirectory();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The working directory belongs to the whole process. Leaving dir_ before deleting it gives
    // the next SetUp an existing directory to record, even after a test that moved elsewhere.
    fs::current_path(home_);
    fs::remove_all(dir_);
    if (!outside_.empty()) fs::remove_all(outside_);
  }
  // A second temporary directory, outside the one the test works in.
  const std::string& outside() {
    // Created on first use; an empty outside_ means there is nothing extra for TearDown to remove.
    if (outside_.empty()) outside_ = makeTemporaryDirectory();
    return outside_;
  }

  fs::path home_;
  std::string dir_;
  std::string outside_;
};

TEST_F(TestFilesTest, OpenCreatesAnEmptyFile) {
  TestFiles files;
  files.open(1, "WS1");
  files.close(1);
  ASSERT_TRUE(fs::is_regular_file("WS1"));
  EXPECT_EQ(fs::file_size("WS1"), 0u);
}

TEST_F(TestFilesTest, OpenEmptiesALongerFile) {
  writeFile("WS1", std::string(500, 'x'));
  TestFiles files;
  files.open(1, "WS1");
  // Looked up by path while the number is still open and before any write, so it is the open
  // itself that must empty the file.
  EXPECT_EQ(fs::file_size("WS1"), 0u) << "emptied at the open";
  files.write(1, "\"");
  files.write(1, "12345");
  files.write(1, "\"");
  files.write(1, "\r\n");
  files.close(1);
  EXPECT_EQ(contentOf("WS1"), "\"12345\"\r\n");
}

TEST_F(TestFilesTest, FifteenFilesOpenAtOnceEachUnderItsNumber) {
  TestFiles files;
  for (int k = 1; k <= 15; ++k) files.open(k, "WS" + std::to_string(k));
  // Writing in the opposite order to the opens exposes a mix-up of numbers: WS15 must end as
  // "15\r\nend", whatever order the writes came in.
  for (int k = 15; k >= 1; --k) files.write(k, std::to_string(k) + "\r\n");
  for (int k = 1; k <= 15; ++k) files.write(k, "end");
  for (int k = 1; k <= 15; ++k) files.close(k);
  for (int k = 1; k <= 15; ++k) {
    EXPECT_EQ(contentOf("WS" + std::to_string(k)), std::to_string(k) + "\r\nend");
  }
}

TEST_F(TestFilesTest, FileNumbersMustBeFreeAndInRange) {
  TestFiles files;
  // 0 and 16 lie just outside the accepted range of 1 to 15.
  expectFailure([&] { files.open(0, "A"); }, EBADF);
  expectFailure([&] { files.open(16, "A"); }, EBADF);
  files.open(1, "A");
  expectFailure([&] { files.open(1, "B"); }, EBADF);
  EXPECT_FALSE(fs::exists("B")) << "nothing is created for a number already open";
  files.close(1);
  files.open(1, "B");  // free again after the close
  files.close(1);
}

TEST_F(TestFilesTest, WriteOrCloseOfANumberNotOpenFails) {
  TestFiles files;
  expectFailure([&] { files.write(3, "x"); }, EBADF);
  expectFailure([&] { files.close(3); }, EBADF);
  expectFailure([&] { files.write(0, "x"); }, EBADF);
  expectFailure([&] { files.write(16, "x"); }, EBADF);
  files.open(3, "A");
  files.close(3);
  // A number that was open once must fail exactly like one that never was.
  expectFailure([&] { files.write(3, "x"); }, EBADF);
  expectFailure([&] { files.close(3); }, EBADF);
}

TEST_F(TestFilesTest, OpeningADirectoryFails) {
  fs::create_directory("WS1");
  TestFiles files;
  expectFailure([&] { files.open(1, "WS1"); }, EISDIR);
  EXPECT_TRUE(fs::is_directory("WS1"));
  files.open(1, "WS2");  // the number is still free
}

// A link planted in the test directory must not make the test overwrite a file elsewhere.
TEST_F(TestFilesTest, OpeningASymbolicLinkFailsAndLeavesItsTarget) {
  // The target lies outside dir_, so the content check below reads the real file and not something
  // reached through the link.
  const fs::path target = fs::path(outside()) / "precious";
  writeFile(target, "keep me");
  fs::create_symlink(target, "WS1");
  TestFiles files;
  expectFailure([&] { files.open(1, "WS1"); }, ELOOP);
  EXPECT_EQ(contentOf(target), "keep me");
}

TEST_F(TestFilesTest, OpeningAMissingDirectoryFails) {
  TestFiles files;
  // The open may create the file itself but not a directory leading to it.
  expectFailure([&] { files.open(1, "none/WS1"); }, ENOENT);
}

TEST_F(TestFilesTest, OpeningAReadOnlyFileFails) {
  writeFile("WS1", "keep");
  fs::permissions("WS1", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (geteuid() != 0) {
    TestFiles files;
    expectFailure([&] { files.open(1, "WS1"); }, EACCES);
  } else {
    // Root writes anything; try it as an ordinary user in a child process.
    fs::permissions(dir_, fs::perms::all);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so it never returns into the test framework or
    // runs TearDown, which would delete the directory under the parent.
    if (child == 0) {
      // The group goes first: once the user id is no longer root, the process may not change its
      // group.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
      TestFiles files;
      try {
        files.open(1, "WS1");
      } catch (const Failure& failure) {
        _exit(failure.number() == EACCES ? 0 : 1);
      }
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The skip also returns from the test, so the content check at the end is not reached in that
    // case.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another failure, 2: opened a read-only file";
  }
  EXPECT_EQ(contentOf("WS1"), "keep") << "the read-only file is not emptied";
}

TEST_F(TestFilesTest, DeleteRemovesRegularFilesWithoutADot) {
  for (const char* name : {"WS1", "WS15", "A B"}) writeFile(name, "x");
  for (const char* name : {"WS1.TXT", "A.B", ".hidden", "END."}) writeFile(name, "x");
  fs::create_directory("DIR");
  fs::create_directory("DIR/WS2");
  writeFile("DIR/WS3", "x");
  const fs::path target = fs::path(outside()) / "TARGET";
  writeFile(target, "outside");
  // LINK has no dot either, so only its file type can save it from deletion.
  fs::create_symlink(target, "LINK");

  deleteExtensionlessFiles();

  for (const char* name : {"WS1", "WS15", "A B"}) EXPECT_FALSE(fs::exists(name)) << name;
  for (const char* name : {"WS1.TXT", "A.B", ".hidden", "END."}) {
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  EXPECT_TRUE(fs::is_directory("DIR"));
  EXPECT_TRUE(fs::is_directory("DIR/WS2"));
  // WS3 would match by name; it survives because subdirectories are not searched.
  EXPECT_TRUE(fs::exists("DIR/WS3")) << "only the current directory";
  EXPECT_EQ(contentOf(target), "outside") << "a symlink's target survives";
  EXPECT_TRUE(fs::is_symlink("LINK")) << "a symlink is not a regular file";
}

TEST_F(TestFilesTest, DeleteWithNoMatchingFileFails) {
  writeFile("A.B", "x");
  fs::create_directory("DIR");
  // TARGET is never created, so the link dangles. It must neither count as a match nor turn the
  // ENOENT into something else.
  fs::create_symlink(fs::path(outside()) / "TARGET", "LINK");
  expectFailure([] { deleteExtensionlessFiles(); }, ENOENT);
  EXPECT_TRUE(fs::exists("A.B"));
  EXPECT_TRUE(fs::is_directory("DIR"));
}

TEST_F(TestFilesTest, DeleteInAnEmptyDirectoryFails) {
  expectFailure([] { deleteExtensionlessFiles(); }, ENOENT);
}

TEST_F(TestFilesTest, MakeAndChangeDirectory) {
  makeDirectory("WS");
  EXPECT_TRUE(fs::is_directory("WS"));
  expectFailure([] { makeDirectory("WS"); }, EEXIST);
  writeFile("FILE", "x");
  expectFailure([] { makeDirectory("FILE"); }, EEXIST);
  expectFailure([] { makeDirectory("none/WS"); }, ENOENT);

  changeDirectory("WS");
  // The temporary path may itself contain a symbolic link, while current_path reports the resolved
  // one, so dir_ is resolved before the comparison.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_) / "WS");
  changeDirectory("..");
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
  expectFailure([] { changeDirectory("none"); }, ENOENT);
  expectFailure([] { changeDirectory("FILE"); }, ENOTDIR);
}

TEST_F(TestFilesTest, FailuresCarryTheReason) {
  TestFiles files;
  // Caught by hand instead of through expectFailure because the message is examined too: it must
  // hold both the path and the system's text for the error.
  try {
    files.open(1, "none/WS1");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    const std::string reason = failure.what();
    EXPECT_NE(reason.find("none/WS1"), std::string::npos) << reason;
    EXPECT_NE(reason.find(strerror(ENOENT)), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace tav49
