// Every way the run ends, end to end: the exit status, the terminal given back (modes,
// cursor), the one line on standard error that names a failure, and test files that hold
// a prefix of what a pass writes. Signals end the run at once even when nothing takes the
// terminal's output.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "record_reading.h"
#include "scoped_mount.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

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

bool waitForPasses(TerminalSession& session, long atLeast) {
  return session.waitUntil([&] { return runCounterShown(session) >= atLeast; });
}

// Whatever test files are there are the run's own and each holds a prefix of a pass.
void expectTestFilesPrefixes(const std::string& testDirectory) {
  const std::vector<std::string> names = testFileNames("WS");
  const std::string complete = completeTestFile();
  for (const std::string& name : listDirectory(testDirectory)) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    const std::string bytes = readFile(testDirectory + "/" + name);
    EXPECT_EQ(complete.compare(0, bytes.size(), bytes), 0) << name << " holds " << bytes;
  }
}

// Standard output on the file at path (opened with flags) instead of the terminal.
std::function<void()> outputTo(const std::string& path, int flags) {
  return [path, flags] {
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) _exit(125);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  };
}

struct Ending {
  const char* label;
  std::vector<std::string> args = {"WS"};
  std::string typedAhead;
  // Made in the run directory before the start.
  std::function<void(const std::string& runDirectory)> setUp;
  // Runs in the child before exec; given the run directory.
  std::function<std::function<void()>(const std::string& runDirectory)> beforeExec;
  // What the test does to the running program; nothing: it ends by itself.
  std::function<void(TerminalSession&)> act;
  int status;
  // A fault: the program dies of this signal once the terminal is given back.
  int killedBy = 0;
  bool sanitizerCatches = false;  // the sanitizer's own handler takes this fault
  // The start of the one line on standard error; empty: nothing on standard error.
  std::string errorStart;
  bool cursorShown = true;    // false when the screen is not the terminal
  bool terminalGone = false;  // the test hangs the terminal up: no modes to read back
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.label;
}

std::function<void(TerminalSession&)> signalAfterPasses(int sig) {
  return [sig](TerminalSession& session) {
    ASSERT_TRUE(waitForPasses(session, 3)) << session.screenText();
    session.signal(sig);
  };
}

// A parent that leaves these signals blocked across exec.
std::function<std::function<void()>(const std::string&)> blockedAtExec(std::vector<int> signals) {
  return [signals](const std::string&) {
    return [signals] {
      sigset_t set;
      sigemptyset(&set);
      for (const int sig : signals) sigaddset(&set, sig);
      sigprocmask(SIG_BLOCK, &set, nullptr);
    };
  };
}

std::function<void(const std::string&)> makeDirectory(const std::string& name) {
  return [name](const std::string& run) { mkdir((run + "/" + name).c_str(), 0777); };
}

// One of the program's own faults, sent after a few passes. The sanitizer's own handler
// takes all of them but SIGABRT.
Ending fault(const char* label, int sig, bool sanitizerCatches = true) {
  return {.label = label,
          .act = signalAfterPasses(sig),
          .status = 0,
          .killedBy = sig,
          .sanitizerCatches = sanitizerCatches};
}

// A tmpfs of 16 KiB for the recording of the screen: a few hundred passes fill it.
constexpr const char* kRecordingMount = "/recording";

std::vector<Ending> endings() {
  return {
      {.label = "Quit", .typedAhead = "q", .status = 0},
      {.label = "SyntaxScreen", .args = {}, .status = 2},
      {.label = "NameTooLong", .args = {"ABCDEFG"}, .status = 2},
      // Where the screen is not seen, one line names the problem as a bad option's does.
      {.label = "SyntaxScreenHeadless",
       .args = {},
       .beforeExec = [](const std::string&) { return outputTo("/dev/null", O_WRONLY); },
       .status = 2,
       .errorStart = "Tav49: no name given (see tav49 --help)\n",
       .cursorShown = false},
      {.label = "NameTooLongHeadless",
       .args = {"ABCDEFG"},
       .beforeExec = [](const std::string&) { return outputTo("/dev/null", O_WRONLY); },
       .status = 2,
       .errorStart = "Tav49: the name is 7 characters long, more than 6 (see tav49 --help)\n",
       .cursorShown = false},
      {.label = "TrapExistingDirectory",
       .setUp = makeDirectory("WS"),
       .status = 1,
       .errorStart = "Tav49: error 17: "},
      {
          .label = "TrapDiskFull",
          // the run directory is a small tmpfs
          .status = 1,
          .errorStart = "Tav49: error 28: ",
      },
      {.label = "Sigint", .act = signalAfterPasses(SIGINT), .status = 128 + SIGINT},
      {.label = "Sigterm", .act = signalAfterPasses(SIGTERM), .status = 128 + SIGTERM},
      {.label = "Sighup", .act = signalAfterPasses(SIGHUP), .status = 128 + SIGHUP},
      {.label = "Sigquit", .act = signalAfterPasses(SIGQUIT), .status = 128 + SIGQUIT},
      {.label = "Sigusr1", .act = signalAfterPasses(SIGUSR1), .status = 128 + SIGUSR1},
      {.label = "Sigalrm", .act = signalAfterPasses(SIGALRM), .status = 128 + SIGALRM},
      {.label = "Sigxcpu", .act = signalAfterPasses(SIGXCPU), .status = 128 + SIGXCPU},
      {.label = "Sigio", .act = signalAfterPasses(SIGIO), .status = 128 + SIGIO},
      {.label = "Sigpwr", .act = signalAfterPasses(SIGPWR), .status = 128 + SIGPWR},
      // The program's own faults: the terminal back first, then the default action (a core
      // dump where the limits allow one).
      fault("Sigsegv", SIGSEGV),
      fault("Sigbus", SIGBUS),
      fault("Sigfpe", SIGFPE),
      fault("Sigill", SIGILL),
      fault("Sigabrt", SIGABRT, false),
      // The file-size limit falls between two writes of file 1: the next write fails.
      {.label = "FileSizeLimit",
       .beforeExec =
           [](const std::string&) {
             return [] {
               const rlimit size{1, 1};
               setrlimit(RLIMIT_FSIZE, &size);
             };
           },
       .status = 1,
       .errorStart = "Tav49: error 27: "},
      {.label = "OutputToDevFull",
       .beforeExec = [](const std::string&) { return outputTo("/dev/full", O_WRONLY); },
       .status = 1,
       .errorStart = "Tav49: error 28: ",
       .cursorShown = false},
      {.label = "OutputClosed",
       .beforeExec = [](const std::string&) { return [] { close(STDOUT_FILENO); }; },
       .status = 1,
       .errorStart = "Tav49: error 9: ",
       .cursorShown = false},
      {.label = "RecordingOnAFullDisk",
       .beforeExec =
           [](const std::string& run) {
             return outputTo(run + kRecordingMount + "/screen", O_WRONLY | O_CREAT | O_TRUNC);
           },
       .status = 1,
       .errorStart = "Tav49: error 28: ",
       .cursorShown = false},
      {.label = "TerminalGone",
       .act =
           [](TerminalSession& session) {
             ASSERT_TRUE(waitForPasses(session, 3)) << session.screenText();
             session.hangUp();
           },
       .status = 128 + SIGHUP,
       .terminalGone = true},
      // A parent that left the signals blocked across exec.
      {.label = "SigtermBlockedAtExec",
       .beforeExec = blockedAtExec({SIGINT, SIGTERM}),
       .act = signalAfterPasses(SIGTERM),
       .status = 128 + SIGTERM},
      {.label = "CtrlCBlockedAtExec",
       .beforeExec = blockedAtExec({SIGINT}),
       .act =
           [](TerminalSession& session) {
             ASSERT_TRUE(waitForPasses(session, 3)) << session.screenText();
             session.type("\x03");
           },
       .status = 128 + SIGINT},
      // Started as a session leader whose terminal belongs to another process group: an
      // orphaned background job, which the terminal refuses raw mode with EIO.
      {.label = "RawModeRefused",
       .beforeExec =
           [](const std::string&) {
             return [] {
               const pid_t holder = fork();
               if (holder == 0) {
                 setpgid(0, 0);
                 pause();  // ends with the session's hang-up
                 _exit(0);
               }
               setpgid(holder, holder);
               tcsetpgrp(STDIN_FILENO, holder);
             };
           },
       .status = 1,
       .errorStart = "Tav49: error 5: "},
  };
}

class EndingTableTest : public ::testing::TestWithParam<Ending> {};

TEST_P(EndingTableTest, StatusTerminalCauseAndFiles) {
  const Ending& ending = GetParam();
  TemporaryDirectory dir;
  const std::string run = dir.path() + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);
  // The disk that fills: the run directory itself, or a second one for the recording.
  std::optional<ScopedMount> mount;
  if (ending.label == std::string("TrapDiskFull")) {
    mount.emplace(ScopedMount::tmpfs(run, "32k"));
  } else if (ending.label == std::string("RecordingOnAFullDisk")) {
    ASSERT_EQ(mkdir((run + kRecordingMount).c_str(), 0777), 0);
    mount.emplace(ScopedMount::tmpfs(run + kRecordingMount, "16k"));
  }
  if (mount && !mount->reason().empty()) GTEST_SKIP() << "no small tmpfs: " << mount->reason();
  if (kSanitized && ending.sanitizerCatches) GTEST_SKIP() << "the sanitizer takes this fault";
  if (ending.setUp) ending.setUp(run);

  TerminalSession session({.args = ending.args,
                           .directory = run,
                           .typedAhead = ending.typedAhead,
                           .beforeExec = ending.beforeExec ? ending.beforeExec(run) : nullptr});
  if (ending.act) ending.act(session);
  // Some endings come only after a few hundred passes (a small disk filling up), whose file
  // work on a busy machine can take far longer than usual: the bound is generous.
  const ExitStatus status = session.waitForExit(90);
  ASSERT_FALSE(status.timedOut) << "still running\n" << session.screenText();
  if (ending.killedBy != 0) {
    ASSERT_FALSE(status.exited) << "exited with " << status.code;
    EXPECT_EQ(status.code, ending.killedBy);
  } else {
    ASSERT_TRUE(status.exited) << "killed by signal " << status.code;
    EXPECT_EQ(status.code, ending.status) << session.errors();
  }
  ASSERT_TRUE(session.drainOutput()) << "the last bytes never came through the terminal";

  if (ending.terminalGone) {
    // Nothing left to give back.
  } else if (!sameModes(session.modesBefore(), session.modesNow())) {
    ADD_FAILURE() << "modes not given back";
  }
  if (ending.terminalGone) {
    // The screen went with the terminal.
  } else if (ending.cursorShown) {
    EXPECT_TRUE(session.cursorVisible()) << "cursor left hidden";
  } else {
    EXPECT_EQ(session.output(), "") << "the screen went to the terminal";
  }
  const std::string& errors = session.errors();
  if (ending.errorStart.empty()) {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_EQ(errors.rfind(ending.errorStart, 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line: " << errors;
  }
  expectTestFilesPrefixes(run + "/WS");
  if (ending.label == std::string("RecordingOnAFullDisk")) {
    EXPECT_GT(readFile(run + kRecordingMount + "/screen").size(), 8000u) << "never ran";
  }
}

INSTANTIATE_TEST_SUITE_P(EndingsE2e, EndingTableTest, ::testing::ValuesIn(endings()),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.label);
                         });

// On the terminal, the cause line comes below the trap screen on a row of its own, and
// the screen above it stays as drawn.
TEST(EndingsE2e, CauseLineOnTheTerminalFollowsTheTrapScreen) {
  TemporaryDirectory dir;
  mkdir((dir.path() + "/WS").c_str(), 0777);
  TerminalSession session({.args = {"WS"}, .directory = dir.path(), .errorsOnTerminal = true});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1);
  session.waitUntil([&] { return session.text(6, 1, 16) == "Tav49: error 17:"; }, 1);
  const ExpectedScreen trap = trapScreen("WS");
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(session.text(row), trap.rows[static_cast<std::size_t>(row - 1)]) << row;
  }
  EXPECT_EQ(session.text(6, 1, 16), "Tav49: error 17:") << session.screenText();
  EXPECT_EQ(session.cursorRow(), 7);
  EXPECT_EQ(session.cursorColumn(), 1);
}

// Memory runs out during the run (here: the shell's name is too long to copy): the run
// ends as an unarmed failure does, never with the C++ runtime's abort, and a record gets
// its end line as for a trap.
TEST(EndingsE2e, OutOfMemoryEndsAsAnUnarmedFailure) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer runtime must be the first library loaded";
  for (const bool recorded : {false, true}) {
    SCOPED_TRACE(recorded ? "with a record" : "without a record");
    TemporaryDirectory dir;
    std::vector<std::string> args = {"WS"};
    if (recorded) args.insert(args.begin(), {"--log", "run.log"});
    TerminalSession session({.args = args,
                             .directory = dir.path(),
                             .environment = {std::string("LD_PRELOAD=") + TAV49_FAILING_MALLOC,
                                             "TAV49_FAIL_MALLOC_FROM=100000",
                                             "COMSPEC=/bin/" + std::string(120000, 's')}});
    ASSERT_TRUE(waitForPasses(session, 3)) << session.screenText();
    session.type("s");
    const ExitStatus status = session.waitForExit();
    ASSERT_TRUE(status.exited) << "killed by signal " << status.code;
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(session.errors(), "Tav49: error 12: Cannot allocate memory\n");
    ASSERT_TRUE(session.drainOutput()) << "the last bytes never came through the terminal";
    EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow())) << "modes not given back";
    EXPECT_TRUE(session.cursorVisible()) << "cursor left hidden";
    expectTestFilesPrefixes(dir.path() + "/WS");
    if (!recorded) continue;
    const Record record = readRecord(dir.path() + "/run.log");
    ASSERT_TRUE(record.endsWithNewline);
    const std::string& end = record.lines.back();
    EXPECT_EQ(textField(end, "type"), "end") << end;
    EXPECT_EQ(textField(end, "ending"), "trap") << end;
    EXPECT_EQ(numberField(end, "status"), 1) << end;
    EXPECT_EQ(textField(end, "cause"), "error 12: Cannot allocate memory") << end;
  }
}

// ---------------------------------------------------------------------------------------
// Output that nobody takes: the program is blocked writing the screen when the signal
// comes, and must end at once all the same. The harness waits a generous while; a
// program that waited for the terminal would still be blocked then.

enum class Stall { kTerminalUnread, kTerminalSuspended, kPipeUnread };

struct StalledEnding {
  const char* label;
  Stall stall;
  int sig;
};

void PrintTo(const StalledEnding& ending, std::ostream* out) {
  *out << ending.label;
}

class StalledOutputTest : public ::testing::TestWithParam<StalledEnding> {};

TEST_P(StalledOutputTest, SignalEndsTheRunAtOnce) {
  const StalledEnding& ending = GetParam();
  TemporaryDirectory dir;
  int pipeFds[2] = {-1, -1};
  if (ending.stall == Stall::kPipeUnread) {
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);  // full after a few passes, even slow ones
  }
  const int pipeWrite = pipeFds[1];
  TerminalSession session({.args = {"WS"}, .directory = dir.path(), .beforeExec = [pipeWrite] {
                             if (pipeWrite >= 0) dup2(pipeWrite, STDOUT_FILENO);
                           }});
  if (pipeWrite >= 0) close(pipeWrite);
  if (ending.stall != Stall::kPipeUnread) {
    ASSERT_TRUE(waitForPasses(session, 3)) << session.screenText();
  }
  if (ending.stall == Stall::kTerminalSuspended) session.suspendOutput();
  // The passes go on writing until the terminal or the pipe takes no more; nothing is
  // read from here on. That takes a few hundred passes, whose file work on a busy disk
  // can take far longer than usual: the bound is generous.
  for (int i = 0; i < 12000 && !session.blockedInWrite(); ++i) usleep(10'000);
  ASSERT_TRUE(session.blockedInWrite()) << "the run never blocked on its output";

  session.signal(ending.sig);
  const ExitStatus status = session.waitForExitUnread(20);
  ASSERT_FALSE(status.timedOut) << "still running: the ending waited for the output";
  ASSERT_TRUE(status.exited) << "killed by signal " << status.code;
  EXPECT_EQ(status.code, 128 + ending.sig);
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow())) << "modes not given back";
  EXPECT_EQ(session.errors(), "");
  expectTestFilesPrefixes(dir.path() + "/WS");
  if (pipeFds[0] >= 0) close(pipeFds[0]);
}

INSTANTIATE_TEST_SUITE_P(
    EndingsE2e, StalledOutputTest,
    ::testing::Values(StalledEnding{"UnreadTerminalSigterm", Stall::kTerminalUnread, SIGTERM},
                      StalledEnding{"UnreadTerminalSigint", Stall::kTerminalUnread, SIGINT},
                      StalledEnding{"UnreadTerminalSighup", Stall::kTerminalUnread, SIGHUP},
                      StalledEnding{"UnreadTerminalSigquit", Stall::kTerminalUnread, SIGQUIT},
                      StalledEnding{"SuspendedTerminalSigterm", Stall::kTerminalSuspended, SIGTERM},
                      StalledEnding{"SuspendedTerminalSighup", Stall::kTerminalSuspended, SIGHUP},
                      StalledEnding{"UnreadPipeSigterm", Stall::kPipeUnread, SIGTERM},
                      StalledEnding{"UnreadPipeSigint", Stall::kPipeUnread, SIGINT}),
    [](const ::testing::TestParamInfo<StalledEnding>& info) {
      return std::string(info.param.label);
    });

// ---------------------------------------------------------------------------------------
// Two ending signals close together, to a headless run with a record: the first decides
// the status and the end line, the second changes neither, and the end line is whole and
// the only one. The second signal lands at an unknown moment of the first one's ending, so
// each pair is tried many times. The first of each pair has the lower number: the kernel
// hands over the lower of two pending signals first, so it is the first one either way.

struct SignalPair {
  const char* label;
  int first;
  int second;
};

void PrintTo(const SignalPair& pair, std::ostream* out) {
  *out << pair.label;
}

// The program with standard input and output on /dev/null and its record run.log, in dir.
pid_t startHeadless(const std::string& dir) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (chdir(dir.c_str()) != 0 || null < 0) _exit(125);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl(TAV49_BINARY, TAV49_BINARY, "--log", "run.log", "WS", static_cast<char*>(nullptr));
    _exit(126);
  }
  return child;
}

// Waits for what ready() says, for at most seconds (a bound no run comes near).
bool waitFor(const std::function<bool()>& ready, double seconds) {
  for (int tick = 0; tick < seconds * 1000; ++tick) {
    if (ready()) return true;
    usleep(1000);
  }
  return ready();
}

class SignalPairTest : public ::testing::TestWithParam<SignalPair> {};

TEST_P(SignalPairTest, TheFirstDecidesTheStatusAndTheOneEndLine) {
  const SignalPair& pair = GetParam();
  constexpr int kTries = 300;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    TemporaryDirectory dir;
    const std::string log = dir.path() + "/run.log";
    const pid_t child = startHeadless(dir.path());
    ASSERT_GT(child, 0);
    // The record is armed once its start line is in.
    const bool started = waitFor([&] { return readFile(log).find('\n') != std::string::npos; }, 30);
    if (started) {
      kill(child, pair.first);
      kill(child, pair.second);
    }
    int waitStatus = 0;
    const bool ended = waitFor([&] { return waitpid(child, &waitStatus, WNOHANG) == child; }, 30);
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
    }
    ASSERT_TRUE(started) << "no start line";
    ASSERT_TRUE(ended) << "still running";
    ASSERT_TRUE(WIFEXITED(waitStatus)) << "killed by signal " << WTERMSIG(waitStatus);
    ASSERT_EQ(WEXITSTATUS(waitStatus), 128 + pair.first);

    const Record record = readRecord(log);
    ASSERT_TRUE(record.endsWithNewline) << "a torn last line: " << record.lines.back();
    int ends = 0;
    for (const std::string& line : record.lines) ends += textField(line, "type") == "end";
    ASSERT_EQ(ends, 1) << readFile(log);
    const std::string& end = record.lines.back();
    ASSERT_EQ(textField(end, "type"), "end") << end;
    ASSERT_EQ(numberField(end, "status"), 128 + pair.first) << end;
  }
}

INSTANTIATE_TEST_SUITE_P(EndingsE2e, SignalPairTest,
                         ::testing::Values(SignalPair{"SigintThenSigterm", SIGINT, SIGTERM},
                                           SignalPair{"SigintThenSigusr1", SIGINT, SIGUSR1},
                                           SignalPair{"SighupThenSigterm", SIGHUP, SIGTERM}),
                         [](const ::testing::TestParamInfo<SignalPair>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace tav49
