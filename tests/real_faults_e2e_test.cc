// Faults set up for real, end to end: a full disk, too many open files, read-only and
// vanished directories, a test file that cannot be written. Each ends in the trap screen
// with status 1, and the test files hold only what the program had written by then.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "scoped_mount.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

constexpr uid_t kNobody = 65534;

// Built with the sanitizers, the program under test is too.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool isPrefixOfComplete(const std::string& bytes) {
  return completeTestFile().compare(0, bytes.size(), bytes) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string fileName(int k) {
  return "WS" + std::to_string(k);
}

// The trap screen in the colour of the moment it came, and the terminal given back.
void expectTrapScreen(const TerminalSession& session, int colour) {
  expectScreen(session, trapScreen("WS"));
  expectColours(session, colour);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
}

// ---------------------------------------------------------------------------------------

// The disk fills up in the first pass: each test file takes one page of the tmpfs at its
// first write, so with 8 pages file 9's first write fails.
TEST(RealFaultsE2e, DiskFull) {
  TemporaryDirectory dir;
  const std::string run = dir.path() + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);
  const ScopedMount mount = ScopedMount::tmpfs(run, "32k");
  if (!mount.reason().empty()) GTEST_SKIP() << "no small tmpfs: " << mount.reason();

  TerminalSession session({.args = {"WS"}, .directory = run});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 1);
  expectTrapScreen(session, kYellow);  // during the run

  const std::string testDirectory = run + "/WS";
  ASSERT_EQ(listDirectory(testDirectory).size(), 15u);
  int shortFiles = 0;
  for (int k = 1; k <= 15; ++k) {
    const std::string bytes = readFile(testDirectory + "/" + fileName(k));
    EXPECT_TRUE(isPrefixOfComplete(bytes)) << fileName(k) << " holds " << bytes.size() << " bytes";
    if (bytes.size() < completeTestFile().size()) ++shortFiles;
  }
  EXPECT_GT(shortFiles, 0) << "the disk never filled up";
}

// With RLIMIT_NOFILE at 10 only 7 test files can be open besides standard input, output
// and error: the first pass fails while opening them, before any write. 18 is exactly
// enough for the 15.
struct FileLimit {
  rlim_t limit;
  bool enough;
};

void PrintTo(const FileLimit& limit, std::ostream* out) {
  *out << "RLIMIT_NOFILE " << limit.limit;
}

class FileLimitTest : public ::testing::TestWithParam<FileLimit> {};

TEST_P(FileLimitTest, TooFewFilesTrapInTheFirstPass) {
  const FileLimit limit = GetParam();
  if (kSanitized && !limit.enough) {
    // UBSan checks a type through a pipe(2) it makes; with every descriptor taken it
    // reports a false "invalid vptr" the moment the failure is thrown.
    GTEST_SKIP() << "the sanitizer runtime needs a free file descriptor";
  }
  TemporaryDirectory dir;
  TerminalSession session(
      {.args = {"WS"}, .directory = dir.path(), .typedAhead = "xq", .beforeExec = [limit] {
         close_range(3, ~0U, 0);  // only standard input, output and error stay open
         const rlimit files{limit.limit, limit.limit};
         setrlimit(RLIMIT_NOFILE, &files);
       }});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  const std::vector<std::string> left = listDirectory(dir.path() + "/WS");
  if (limit.enough) {
    EXPECT_EQ(status.code, 0) << session.screenText();
    EXPECT_TRUE(left.empty());
    return;
  }
  EXPECT_EQ(status.code, 1);
  expectTrapScreen(session, kYellow);
  // Files 1 to k were made and nothing was written to any of them.
  ASSERT_FALSE(left.empty());
  ASSERT_LT(left.size(), 15u);
  for (std::size_t k = 1; k <= left.size(); ++k) {
    const std::string path = dir.path() + "/WS/" + fileName(static_cast<int>(k));
    EXPECT_TRUE(exists(path)) << path;
    EXPECT_EQ(readFile(path), "") << path;
  }
}

INSTANTIATE_TEST_SUITE_P(RealFaultsE2e, FileLimitTest,
                         ::testing::Values(FileLimit{10, false}, FileLimit{18, true}),
                         [](const ::testing::TestParamInfo<FileLimit>& info) {
                           return "Limit" + std::to_string(info.param.limit);
                         });

// The current directory is on a write-protected file system: making the test directory
// fails, the trap screen follows at start-up in the start-up colours.
TEST(RealFaultsE2e, ReadOnlyCurrentDirectory) {
  TemporaryDirectory dir;
  const std::string run = dir.path() + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);
  const ScopedMount mount = ScopedMount::readOnly(run);
  if (!mount.reason().empty()) GTEST_SKIP() << "no read-only bind mount: " << mount.reason();

  TerminalSession session({.args = {"WS"}, .directory = run});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 1);
  expectTrapScreen(session, kGrey);  // at start-up
  EXPECT_TRUE(listDirectory(run).empty());
}

// The run record fills its disk during the run: a tmpfs of one page, taken by the record
// file itself, whose earlier lines leave room for the start line but not for the first
// interval line. The run ends in the trap screen, and the record keeps only whole lines.
TEST(RealFaultsE2e, RecordDiskFullDuringTheRun) {
  TemporaryDirectory dir;
  const std::string logs = dir.path() + "/logs";
  ASSERT_EQ(mkdir(logs.c_str(), 0777), 0);
  const ScopedMount mount = ScopedMount::tmpfs(logs, "4k");
  if (!mount.reason().empty()) GTEST_SKIP() << "no small tmpfs: " << mount.reason();
  const std::string earlier = std::string(79, 'x') + "\n";
  std::string before;
  while (before.size() + earlier.size() <= 4096 - 360) before += earlier;
  {
    std::ofstream log(logs + "/run.log", std::ios::binary);
    log << before;
  }
  ASSERT_EQ(readFile(logs + "/run.log"), before);

  TerminalSession session({.args = {"--log", "logs/run.log", "WS"}, .directory = dir.path()});
  const ExitStatus status = session.waitForExit(30);
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 1);
  expectTrapScreen(session, kYellow);  // during the run
  EXPECT_EQ(session.errors(), "Tav49: error 28: No space left on device (write logs/run.log)\n");

  const std::string after = readFile(logs + "/run.log");
  ASSERT_GT(after.size(), before.size()) << "the start line went in";
  EXPECT_EQ(after.substr(0, before.size()), before);
  const std::string added = after.substr(before.size());
  EXPECT_TRUE(added.starts_with("{\"type\":\"start\"")) << added;
  EXPECT_EQ(added.find('\n'), added.size() - 1) << "one whole line and no torn one: " << added;
  EXPECT_EQ(listDirectory(dir.path() + "/WS").size(), 15u) << "the trap leaves the test files";
}

// The same disk, full when a signal ends the run: the end line that a signal writes goes
// in only in part, and is cut back as an ordinary line is, so that the record ends in a
// whole line and the next run's start line is not lost in a torn one. The room left after
// the start line is less than an end line: the start line's length comes from a first run
// in a directory whose path is as long. The run waits in the shell meanwhile, so that it
// writes no interval line.
TEST(RealFaultsE2e, RecordDiskFullWhenASignalEndsTheRun) {
  TemporaryDirectory probe;
  {
    TerminalSession session(
        {.args = {"--log", "run.log", "--passes", "1", "WS"}, .directory = probe.path()});
    ASSERT_TRUE(session.waitForExit(30).exited);
  }
  const std::string probed = readFile(probe.path() + "/run.log");
  const std::size_t startLength = probed.find('\n') + 1;
  ASSERT_GT(startLength, 1u) << probed;

  TemporaryDirectory dir;
  const std::string logs = dir.path() + "/logs";
  ASSERT_EQ(mkdir(logs.c_str(), 0777), 0);
  const ScopedMount mount = ScopedMount::tmpfs(logs, "4k");
  if (!mount.reason().empty()) GTEST_SKIP() << "no small tmpfs: " << mount.reason();
  const std::string before(4096 - startLength - 50, 'x');  // an end line is over 100 bytes
  {
    std::ofstream log(logs + "/run.log", std::ios::binary);
    log << before;
  }
  const std::string state = dir.path() + "/state";
  ASSERT_EQ(mkdir(state.c_str(), 0777), 0);
  writeScript(state + "/shell.sh", "touch \"$STATE/in-shell\"\nexec sleep 60\n");
  TerminalSession session({.args = {"--log", "logs/run.log", "WS"},
                           .directory = dir.path(),
                           .environment = {"COMSPEC=" + state + "/shell.sh", "STATE=" + state},
                           .typedAhead = "s"});
  ASSERT_TRUE(session.waitUntil([&] { return exists(state + "/in-shell"); }, 30))
      << session.screenText();
  session.signal(SIGTERM);
  const ExitStatus status = session.waitForExit(30);
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 128 + SIGTERM);

  const std::string after = readFile(logs + "/run.log");
  ASSERT_GT(after.size(), before.size()) << "the start line went in";
  const std::string added = after.substr(before.size());
  EXPECT_TRUE(added.starts_with("{\"type\":\"start\"")) << added;
  EXPECT_EQ(added.find('\n'), added.size() - 1) << "one whole line and no torn one: " << added;
}

// ---------------------------------------------------------------------------------------
// Faults made from the command shell, between one pass and the next. The shell is a
// script named by COMSPEC; it runs in the test directory and marks that it got through.

struct ShellFault {
  const char* label;
  std::string script;  // $T stands for the test directory's full path
  bool unprivileged;   // permissions must count: not as root
  std::string keys;
  // What each test file WS1..WS15 is afterwards: c complete, e empty, - missing,
  // d a directory, p a FIFO, n a device node. Empty: the test directory itself is gone.
  std::string files;
  bool makesDeviceNodes = false;  // the script needs a right only root has
};

// Why device nodes cannot be made in dir; empty when they can.
std::string noDeviceNodes(const std::string& dir) {
  const std::string node = dir + "/null";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    return std::string("cannot make a device node: ") + strerror(errno);
  }
  const int fd = open(node.c_str(), O_WRONLY);  // a file system mounted nodev refuses it
  const std::string reason =
      fd < 0 ? std::string("cannot open a device node: ") + strerror(errno) : std::string();
  if (fd >= 0) close(fd);
  unlink(node.c_str());
  return reason;
}

mode_t fileType(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// The program file as an unprivileged user can run it: the build's own when it can reach
// it, else a copy in dir.
std::string programFor(uid_t uid, const std::string& dir) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(access(TAV49_BINARY, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return TAV49_BINARY;
  const std::string copy = dir + "/tav49";
  std::filesystem::copy_file(TAV49_BINARY, copy);
  chmod(copy.c_str(), 0755);
  return copy;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

void PrintTo(const ShellFault& fault, std::ostream* out) {
  *out << fault.label;
}

class ShellFaultTest : public ::testing::TestWithParam<ShellFault> {};

TEST_P(ShellFaultTest, TrapsAtTheNextStep) {
  const ShellFault& fault = GetParam();
  TemporaryDirectory dir;
  if (fault.makesDeviceNodes) {
    const std::string reason = noDeviceNodes(dir.path());
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  const std::string run = dir.path() + "/run";
  const std::string log = dir.path() + "/log";
  const std::string testDirectory = run + "/WS";
  ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(log.c_str(), 0777), 0);
  chmod(log.c_str(), 0777);

  const bool dropPrivileges = fault.unprivileged && geteuid() == 0;
  std::string program = TAV49_BINARY;
  if (dropPrivileges) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(run.c_str(), kNobody, kNobody), 0);
    program = programFor(kNobody, dir.path());
  }

  const std::string script = dir.path() + "/shell.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nset -e\n"
        << replaceAll(fault.script, "$T", "'" + testDirectory + "'") << "\n: > '" << log
        << "/ran'\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);

  TerminalSession session({.args = {"WS"},
                           .directory = run,
                           .environment = {"COMSPEC=" + script},
                           .typedAhead = fault.keys,
                           .program = program,
                           .beforeExec = [dropPrivileges] {
                             if (!dropPrivileges) return;
                             if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                                 setuid(kNobody) != 0) {
                               _exit(125);
                             }
                           }});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  ASSERT_TRUE(exists(log + "/ran")) << "the shell script did not get through";
  EXPECT_EQ(status.code, 1) << session.screenText();
  expectTrapScreen(session, kYellow);

  if (fault.files.empty()) {
    EXPECT_FALSE(exists(testDirectory));
    EXPECT_TRUE(listDirectory(run).empty());
    return;
  }
  for (int k = 1; k <= 15; ++k) {
    const std::string path = testDirectory + "/" + fileName(k);
    switch (fault.files[static_cast<std::size_t>(k - 1)]) {
      case 'c':
        EXPECT_EQ(readFile(path), completeTestFile()) << path;
        break;
      case 'e':
        EXPECT_TRUE(exists(path)) << path;
        EXPECT_EQ(readFile(path), "") << path;
        break;
      case '-':
        EXPECT_FALSE(exists(path)) << path;
        break;
      case 'd':
        EXPECT_TRUE(isDirectory(path)) << path;
        EXPECT_TRUE(listDirectory(path).empty()) << path;
        break;
      case 'p':
        EXPECT_EQ(fileType(path), S_IFIFO) << path;
        break;
      case 'n':
        EXPECT_EQ(fileType(path), S_IFCHR) << path;
        break;
    }
  }
  EXPECT_EQ(listDirectory(run), std::vector<std::string>{"WS"});
}

INSTANTIATE_TEST_SUITE_P(
    RealFaultsE2e, ShellFaultTest,
    ::testing::Values(
        // The next pass cannot create its first file in a directory that is gone.
        ShellFault{"TestDirectoryRemoved", "rm -rf $T", false, "s", ""},
        // Pass 2 empties files 1 to 6, then cannot open a directory for writing.
        ShellFault{"TestFileIsADirectory", "rm $T/WS7\nmkdir $T/WS7", false, "s",
                   "eeeeeedcccccccc"},
        ShellFault{"TestFileReadOnly", "chmod a-w $T/WS7", true, "s", "eeeeeeccccccccc"},
        // A FIFO with no reader fails its open at once, instead of waiting for a reader.
        ShellFault{"TestFileIsAFifo", "rm $T/WS7\nmkfifo $T/WS7", false, "s", "eeeeeepcccccccc"},
        // A device node would take the writes and lose them: the pass after the shell
        // looks at what it opened.
        ShellFault{"TestFileIsADeviceNode", "rm $T/WS7\nmknod $T/WS7 c 1 3", false, "s",
                   "eeeeeencccccccc", true},
        // A read-only directory still lets existing files be emptied and rewritten; a
        // missing one cannot be made again ...
        ShellFault{"ReadOnlyTestDirectoryFileMissing", "rm $T/WS15\nchmod a-w $T", true, "s",
                   "eeeeeeeeeeeeee-"},
        // ... and the quit command cannot delete the files: the trap replaces the farewell.
        ShellFault{"ReadOnlyTestDirectoryAtQuit", "chmod a-w $T", true, "sq", "ccccccccccccccc"}),
    [](const ::testing::TestParamInfo<ShellFault>& info) { return std::string(info.param.label); });

// A device node put in a test file's place while the passes run takes that file's writes
// (a steady pass takes no look at what it opened); the quit finds it, and the trap screen
// replaces the farewell. The files before it are deleted, the rest left as they are.
TEST(RealFaultsE2e, DeviceNodeTakingTheWritesIsFoundByTheQuit) {
  TemporaryDirectory dir;
  const std::string reason = noDeviceNodes(dir.path());
  if (!reason.empty()) GTEST_SKIP() << reason;
  const std::string run = dir.path() + "/run";
  const std::string testDirectory = run + "/WS";
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);

  TerminalSession session({.args = {"WS"}, .directory = run});
  ASSERT_TRUE(session.waitUntil([&] { return runCounterShown(session) >= 1; }))
      << session.screenText();
  const std::string node = run + "/node";
  ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(rename(node.c_str(), (testDirectory + "/WS5").c_str()), 0);  // never missing
  session.pump(0.3);                                                     // passes write into it
  session.type("q");
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 1);
  expectTrapScreen(session, kYellow);
  for (int k = 1; k <= 15; ++k) {
    const std::string path = testDirectory + "/" + fileName(k);
    if (k < 5) {
      EXPECT_FALSE(exists(path)) << path;
    } else if (k == 5) {
      EXPECT_EQ(fileType(path), S_IFCHR) << path;
    } else {
      EXPECT_EQ(readFile(path), completeTestFile()) << path;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Another user of the share renames the test directory away and puts a symbolic link in
// its place between its make and its enter. strace holds the program for a moment after
// its mkdir returns, as a network server's round trip does, and the test swaps meanwhile.

TEST(RealFaultsE2e, TestDirectorySwappedForALinkBeforeItIsEntered) {
  const std::string strace = findStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  TemporaryDirectory dir;
  const std::string run = dir.path() + "/run";
  const std::string testDirectory = run + "/WS";
  const std::string elsewhere = dir.path() + "/elsewhere";
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
  { std::ofstream(elsewhere + "/NOTES") << "precious"; }

  // LeakSanitizer cannot run under ptrace.
  TerminalSession session({.args = {"-f", "-o", "/dev/null", "-e", "trace=mkdir,mkdirat", "-e",
                                    "inject=mkdir,mkdirat:delay_exit=2000000", TAV49_BINARY, "WS"},
                           .directory = run,
                           .environment = {"ASAN_OPTIONS=detect_leaks=0"},
                           .typedAhead = "q",
                           .program = strace});
  if (!session.waitUntil([&] { return isDirectory(testDirectory); }, 20)) {
    const ExitStatus status = session.waitForExit(1);
    if (status.exited && status.code != 0) GTEST_SKIP() << "strace cannot trace here";
    FAIL() << "the test directory was never made: " << session.screenText();
  }
  ASSERT_EQ(rename(testDirectory.c_str(), (run + "/WS-AWAY").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), testDirectory.c_str()), 0);

  const ExitStatus status = session.waitForExit(20);
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 1);
  expectTrapScreen(session, kGrey);  // at start-up
  EXPECT_EQ(listDirectory(elsewhere), std::vector<std::string>{"NOTES"});
  EXPECT_EQ(readFile(elsewhere + "/NOTES"), "precious");
  EXPECT_TRUE(listDirectory(run + "/WS-AWAY").empty());
}

}  // namespace
}  // namespace tav49
