// The file work on a real temporary directory.
#include "host/posix_load_files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"

namespace tav49 {
namespace {

namespace fs = std::filesystem;

std::string makeTemporaryDirectory() {
  std::string path = (fs::temp_directory_path() / "tav49-test-XXXXXX").string();
  if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return path;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& content) {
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
class LoadFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = makeTemporaryDirectory();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
    if (!outside_.empty()) fs::remove_all(outside_);
  }
  // A second temporary directory, outside the one the test works in.
  const std::string& outside() {
    if (outside_.empty()) outside_ = makeTemporaryDirectory();
    return outside_;
  }

  fs::path home_;
  std::string dir_;
  std::string outside_;
};

TEST_F(LoadFilesTest, OpenCreatesAnEmptyFile) {
  PosixLoadFiles files;
  files.open(1, "WS1");
  files.close(1);
  ASSERT_TRUE(fs::is_regular_file("WS1"));
  EXPECT_EQ(fs::file_size("WS1"), 0u);
}

TEST_F(LoadFilesTest, OpenEmptiesALongerFile) {
  writeFile("WS1", std::string(500, 'x'));
  PosixLoadFiles files;
  files.open(1, "WS1");
  EXPECT_EQ(fs::file_size("WS1"), 0u) << "emptied at the open";
  files.write(1, "\"");
  files.write(1, "12345");
  files.write(1, "\"");
  files.write(1, "\r\n");
  files.close(1);
  EXPECT_EQ(contentOf("WS1"), "\"12345\"\r\n");
}

TEST_F(LoadFilesTest, FifteenFilesOpenAtOnceEachUnderItsNumber) {
  PosixLoadFiles files;
  for (int k = 1; k <= 15; ++k) files.open(k, "WS" + std::to_string(k));
  for (int k = 15; k >= 1; --k) files.write(k, std::to_string(k) + "\r\n");
  for (int k = 1; k <= 15; ++k) files.write(k, "end");
  for (int k = 1; k <= 15; ++k) files.close(k);
  for (int k = 1; k <= 15; ++k) {
    EXPECT_EQ(contentOf("WS" + std::to_string(k)), std::to_string(k) + "\r\nend");
  }
}

TEST_F(LoadFilesTest, FileNumbersMustBeFreeAndInRange) {
  PosixLoadFiles files;
  expectFailure([&] { files.open(0, "A"); }, EBADF);
  expectFailure([&] { files.open(16, "A"); }, EBADF);
  files.open(1, "A");
  expectFailure([&] { files.open(1, "B"); }, EBADF);
  EXPECT_FALSE(fs::exists("B")) << "nothing is created for a number already open";
  files.close(1);
  files.open(1, "B");  // free again after the close
  files.close(1);
}

TEST_F(LoadFilesTest, WriteOrCloseOfANumberNotOpenFails) {
  PosixLoadFiles files;
  expectFailure([&] { files.write(3, "x"); }, EBADF);
  expectFailure([&] { files.close(3); }, EBADF);
  expectFailure([&] { files.write(0, "x"); }, EBADF);
  expectFailure([&] { files.write(16, "x"); }, EBADF);
  files.open(3, "A");
  files.close(3);
  expectFailure([&] { files.write(3, "x"); }, EBADF);
  expectFailure([&] { files.close(3); }, EBADF);
}

TEST_F(LoadFilesTest, OpeningADirectoryFails) {
  fs::create_directory("WS1");
  PosixLoadFiles files;
  expectFailure([&] { files.open(1, "WS1"); }, EISDIR);
  EXPECT_TRUE(fs::is_directory("WS1"));
  files.open(1, "WS2");  // the number is still free
}

// A link planted in the test directory must not make the test overwrite a file elsewhere.
TEST_F(LoadFilesTest, OpeningASymbolicLinkFailsAndLeavesItsTarget) {
  const fs::path target = fs::path(outside()) / "precious";
  writeFile(target, "keep me");
  fs::create_symlink(target, "WS1");
  PosixLoadFiles files;
  expectFailure([&] { files.open(1, "WS1"); }, ELOOP);
  EXPECT_EQ(contentOf(target), "keep me");
}

// A hard link planted in a test file's place shares the file elsewhere: the open that
// looks refuses it before anything empties it, on the first pass and after the shell.
TEST_F(LoadFilesTest, AHardLinkIsRefusedAndItsFileKeptOnTheFirstOpenAndAfterCheckKinds) {
  const fs::path target = fs::path(outside()) / "precious";
  writeFile(target, "keep me");
  const auto plantLinkAt = [&](const char* name) {
    fs::remove(name);
    fs::create_hard_link(target, name);
  };
  PosixLoadFiles files;
  plantLinkAt("WS1");
  try {
    files.open(1, "WS1");
    ADD_FAILURE() << "a hard link was taken for a test file";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), EINVAL);
    EXPECT_STREQ(failure.what(), "a file with other links");
    EXPECT_EQ(failure.operation(), "create WS1");
  }
  EXPECT_EQ(contentOf(target), "keep me");
  expectFailure([&] { files.write(1, "x"); }, EBADF);  // refused means not open

  fs::remove("WS1");
  files.open(1, "WS1");
  files.write(1, "pass");
  files.close(1);
  plantLinkAt("WS1");
  files.checkKinds();  // the shell ran: the operator may have put anything there
  expectFailure([&] { files.open(1, "WS1"); }, EINVAL);
  EXPECT_EQ(contentOf(target), "keep me");
}

TEST_F(LoadFilesTest, OpeningAMissingDirectoryFails) {
  PosixLoadFiles files;
  expectFailure([&] { files.open(1, "none/WS1"); }, ENOENT);
}

TEST_F(LoadFilesTest, OpeningAReadOnlyFileFails) {
  writeFile("WS1", "keep");
  fs::permissions("WS1", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (geteuid() != 0) {
    PosixLoadFiles files;
    expectFailure([&] { files.open(1, "WS1"); }, EACCES);
  } else {
    // Root writes anything; try it as an ordinary user in a child process.
    fs::permissions(dir_, fs::perms::all);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
      PosixLoadFiles files;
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
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another failure, 2: opened a read-only file";
  }
  EXPECT_EQ(contentOf("WS1"), "keep") << "the read-only file is not emptied";
}

std::vector<std::string> testFileNames() {
  std::vector<std::string> names;
  for (int k = 1; k <= 15; ++k) names.push_back("WS" + std::to_string(k));
  return names;
}

TEST_F(LoadFilesTest, DeleteRemovesTheTestFilesAndNothingElse) {
  for (const std::string& name : testFileNames()) writeFile(name, "x");
  fs::remove("WS9");  // one missing: the others still go
  // What the operator made from the shell, and the test names' near relatives.
  for (const char* name : {"NOTES", "WS", "WS16", "WS01", "ws1", "WS1.TXT", "A B"}) {
    writeFile(name, "keep");
  }
  fs::create_directory("DIR");
  writeFile("DIR/WS2", "keep");
  const fs::path target = fs::path(outside()) / "WS3";
  writeFile(target, "outside");
  fs::remove("WS3");
  fs::create_symlink(target, "WS3");  // unlinked, never followed

  deleteFiles(testFileNames());

  for (const std::string& name : testFileNames()) EXPECT_FALSE(fs::exists(name)) << name;
  EXPECT_FALSE(fs::is_symlink("WS3"));
  for (const char* name : {"NOTES", "WS", "WS16", "WS01", "ws1", "WS1.TXT", "A B", "DIR/WS2"}) {
    EXPECT_EQ(contentOf(name), "keep") << name;
  }
  EXPECT_EQ(contentOf(target), "outside") << "a symlink's target survives";
}

TEST_F(LoadFilesTest, DeleteFailures) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int number;
    std::string operation;
    std::vector<std::string> left;  // the test file names still there afterwards
  };
  const std::vector<Case> cases = {
      {"none of them there", [] { writeFile("NOTES", "keep"); }, ENOENT, "delete WS1 to WS15", {}},
      // A FIFO or device in a test file's place took that file's writes: the earlier
      // deletions stay, the rest are left for the operator to look at.
      {"a FIFO under a test file's name",
       [] {
         for (const char* name : {"WS1", "WS4"}) writeFile(name, "x");
         ASSERT_EQ(mkfifo("WS2", 0666), 0);
       },
       EINVAL,
       "delete WS2",
       {"WS2", "WS4"}},
      {"a directory under a test file's name",
       [] {
         writeFile("WS1", "x");
         fs::create_directory("WS7");
         writeFile("WS8", "x");
       },
       EINVAL,
       "delete WS7",
       {"WS7", "WS8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    c.setUp();
    try {
      deleteFiles(testFileNames());
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number) << failure.what();
      EXPECT_EQ(failure.operation(), c.operation);
    }
    std::vector<std::string> left;
    for (const std::string& name : testFileNames()) {
      if (fs::exists(fs::symlink_status(name))) left.push_back(name);
    }
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(LoadFilesTest, MakeAndEnterDirectory) {
  createDirectory("WS");
  EXPECT_TRUE(fs::is_directory("WS"));
  expectFailure([] { createDirectory("WS"); }, EEXIST);
  writeFile("FILE", "x");
  expectFailure([] { createDirectory("FILE"); }, EEXIST);
  expectFailure([] { createDirectory("none/WS"); }, ENOENT);

  enterDirectory("WS");
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_) / "WS");
  enterDirectory("..");
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
  expectFailure([] { enterDirectory("none"); }, ENOENT);
  expectFailure([] { enterDirectory("FILE"); }, ENOTDIR);
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
}

// Another user of the share renames the directory just made away and puts a symbolic link
// in its place before it is entered: the link is refused, never followed, and the program
// stays where it was. A link to a directory of the same share, or elsewhere.
TEST_F(LoadFilesTest, ADirectorySwappedForALinkAfterItWasMadeIsNotEntered) {
  fs::create_directory("SHARE");
  const std::vector<std::string> targets = {fs::canonical("SHARE").string(), outside(), "SHARE"};
  for (const std::string& target : targets) {
    SCOPED_TRACE("link to " + target);
    createDirectory("WS1");
    fs::rename("WS1", "WS1-AWAY");
    fs::create_directory_symlink(target, "WS1");
    try {
      enterDirectory("WS1");
      ADD_FAILURE() << "entered the link's target";
    } catch (const Failure& failure) {
      // The link is not a directory to enter (ELOOP where the handle is not a plain look).
      EXPECT_TRUE(failure.number() == ENOTDIR || failure.number() == ELOOP) << failure.what();
      EXPECT_EQ(failure.operation(), "enter directory WS1");
    }
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
    fs::remove("WS1");
    fs::remove("WS1-AWAY");
  }
}

// Entering needs the search right only, as chdir does: a directory the user may search
// but not list is entered.
TEST_F(LoadFilesTest, ADirectoryThatCannotBeListedIsEntered) {
  fs::create_directory("WS");
  fs::permissions(dir_, fs::perms::all);
  fs::permissions("WS", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    try {
      enterDirectory("WS");
      enterDirectory("..");
    } catch (const Failure&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the directory was not entered";
  fs::permissions("WS", fs::perms::owner_all);
}

// A FIFO in a test file's place: with no reader the open fails at once instead of waiting
// for one; with a reader it is opened, and the look at what was opened refuses it.
TEST_F(LoadFilesTest, AFifoWithNoReaderFailsAtOnce) {
  ASSERT_EQ(mkfifo("WS1", 0666), 0);
  PosixLoadFiles files;
  alarm(10);  // an open that waits for a reader ends the test run, loudly
  expectFailure([&] { files.open(1, "WS1"); }, ENXIO);
  alarm(0);
}

TEST_F(LoadFilesTest, WhatIsNotARegularFileIsRefusedOnTheFirstOpenAndAfterCheckKinds) {
  ASSERT_EQ(mkfifo("FIFO", 0666), 0);
  const int reader = ::open("FIFO", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto putFifoAt = [](const char* name) {
    fs::remove(name);
    ASSERT_EQ(::link("FIFO", name), 0);
  };
  PosixLoadFiles files;
  putFifoAt("WS1");
  try {
    files.open(1, "WS1");
    ADD_FAILURE() << "a FIFO with a reader was taken for a test file";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), EINVAL);
    EXPECT_STREQ(failure.what(), "not a regular file");
    EXPECT_EQ(failure.operation(), "create WS1");
  }
  expectFailure([&] { files.write(1, "x"); }, EBADF);  // refused means not open

  // Once a number has opened a regular file, its steady opens take no further look ...
  fs::remove("WS1");
  files.open(1, "WS1");
  files.close(1);
  putFifoAt("WS1");
  files.open(1, "WS1");
  files.close(1);
  // ... until the next look is asked for.
  files.checkKinds();
  expectFailure([&] { files.open(1, "WS1"); }, EINVAL);
  ::close(reader);
}

// A device node takes the writes and loses them. Making one needs root.
TEST_F(LoadFilesTest, ADeviceNodeIsRefused) {
  if (mknod("WS1", S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << strerror(errno);
  }
  PosixLoadFiles files;
  try {
    files.open(1, "WS1");
    ADD_FAILURE() << "a device node was taken for a test file";
  } catch (const Failure& failure) {
    // A file system mounted nodev refuses the open itself.
    EXPECT_TRUE(failure.number() == EINVAL || failure.number() == EACCES) << failure.what();
    EXPECT_EQ(failure.operation(), "create WS1");
  }
}

// Each failure names its cause and the operation and name it came from.
TEST_F(LoadFilesTest, FailuresCarryTheReasonAndTheOperation) {
  writeFile("FILE", "x");
  struct Case {
    const char* what;
    std::function<void()> action;
    int number;
    std::string operation;
  };
  const std::vector<Case> cases = {
      {"create", [] { PosixLoadFiles().open(13, "none/WS13"); }, ENOENT, "create none/WS13"},
      {"make directory", [] { createDirectory("FILE"); }, EEXIST, "make directory FILE"},
      {"enter directory", [] { enterDirectory("none"); }, ENOENT, "enter directory none"},
      {"delete",
       [] {
         deleteFiles(std::vector<std::string>{"WS1", "WS2"});
       },
       ENOENT, "delete WS1 to WS2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.action();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number);
      EXPECT_STREQ(failure.what(), strerror(c.number));
      EXPECT_EQ(failure.operation(), c.operation);
    }
  }
}

// A write that fails names the file: here a file-size limit cuts the write short, in a
// child so that the limit stays there.
TEST_F(LoadFilesTest, AFailedWriteNamesItsFile) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(77);
    PosixLoadFiles files;
    files.open(13, "WS13");
    try {
      files.write(13, std::string(52, '1'));
      files.write(13, std::string(52, '1'));
    } catch (const Failure& failure) {
      _exit(failure.operation() == "write WS13" ? 0 : 1);
    }
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot set a file-size limit";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another operation text, 2: no failure";
}

}  // namespace
}  // namespace tav49
