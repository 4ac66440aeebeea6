// The terminal from start to end: every way the program ends gives the terminal back as
// it found it (modes, visible cursor, default colours); signals end it at once; Ctrl-Z,
// a resize and a vanished terminal are handled without losing the run or the screen.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "expected_screens.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

// The parameters of the last SGR sequence in the stream; "none" when there is no SGR at
// all. A sequence cut short (by CAN or a new ESC) is not one.
std::string lastSgr(const std::string& out) {
  std::string last = "none";
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] != '\x1b' || out[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < out.size() && out[end] >= 0x20 && out[end] <= 0x3F) ++end;
    if (end < out.size() && out[end] == 'm') last = out.substr(i + 2, end - i - 2);
    i = end - 1;
  }
  return last;
}

// The terminal as the program found it: the same modes, the cursor shown, and colours
// back to the terminal's own (the last SGR resets, or there was none).
void expectTerminalGivenBack(const TerminalSession& session) {
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
  EXPECT_TRUE(session.cursorVisible());
  const std::string sgr = lastSgr(session.output());
  EXPECT_TRUE(sgr == "none" || sgr == "0" || sgr.empty()) << "last SGR: ESC[" << sgr << "m";
}

bool rawModes(const termios& modes) {
  return (modes.c_lflag & (ECHO | ICANON)) == 0 && (modes.c_lflag & ISIG) != 0;
}

bool waitForCounter(TerminalSession& session, long atLeast, double seconds = 10) {
  return session.waitUntil([&] { return runCounterShown(session) >= atLeast; }, seconds);
}

// Every test file is there and holds a prefix of what a complete pass writes.
void expectTestFilesLeftAsTheyAre(const std::string& testDirectory) {
  const std::vector<std::string> expected = testFileNames("WS");
  EXPECT_EQ(listDirectory(testDirectory), expected);
  const std::string complete = completeTestFile();
  for (const std::string& name : expected) {
    const std::string bytes = readFile(testDirectory + "/" + name);
    EXPECT_EQ(complete.compare(0, bytes.size(), bytes), 0) << name << " holds " << bytes;
  }
}

struct FixedText {
  int row;
  int column;
  std::string text;
};

// The cells of the status panel that no pass writes, for the workstation name WS.
std::vector<FixedText> panelFrame() {
  const std::string shade = "░";
  const std::string speedTop = blanks(21) + "╔" + repeat(24, "═") + "╗" + blanks(33);
  const std::string speedBottom = blanks(21) + "╚" + repeat(24, "═") + "╝" + blanks(33);
  return {
      {1, 1, "┌" + repeat(74, "─") + "┐" + blanks(4)},
      {2, 1, "│ "},
      {2, 13, blanks(15) + "Tarvolin Version 4.9ß" + blanks(18)},
      {2, 75, " │" + blanks(4)},
      {3, 1, "│" + blanks(74) + "│" + blanks(4)},
      {4, 1, "└" + repeat(74, "─") + "┘" + blanks(4)},
      {5, 1, repeat(76, shade) + blanks(4)},
      {6, 1, repeat(76, shade) + blanks(4)},
      {7, 1, repeat(22, shade) + "╔" + repeat(25, "═") + "╗" + repeat(27, shade) + blanks(4)},
      {8, 1, repeat(22, shade) + "║  Tarvolin Version 4.9ß  ║" + repeat(27, shade) + blanks(4)},
      {9, 1, repeat(22, shade) + "╚" + repeat(25, "═") + "╝" + repeat(27, shade) + blanks(4)},
      {10, 1, repeat(76, shade) + blanks(4)},
      {11, 1, blanks(80)},
      {12, 1, blanks(24) + "Time started : "},
      {16, 1, blanks(9) + "Output Directory for this workstation is : WS" + blanks(26)},
      {17, 1, blanks(23) + "Type S to SHELL to dos" + blanks(35)},
      {18, 1, blanks(27) + "Press Q to QUIT" + blanks(38)},
      {19, 1, speedTop},
      {20, 1, "  Opening file speed ║"},
      {20, 47, "║" + blanks(33)},
      {21, 1, speedBottom},
      {22, 1, speedTop},
      {23, 1, "  Closing file speed ║"},
      {23, 47, "║" + blanks(33)},
      {24, 1, speedBottom},
      {25, 1, blanks(80)},
  };
}

// The first cell of the panel's frame that the screen does not show, as far as a terminal
// of rows x columns shows it; empty when all match.
std::string panelMismatch(const TerminalSession& session, int rows = 25, int columns = 80) {
  for (const FixedText& fixed : panelFrame()) {
    if (fixed.row > rows) continue;
    const std::vector<std::string> cells = utf8Cells(fixed.text);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int column = fixed.column + static_cast<int>(i);
      if (column > columns) break;
      const std::string shown = session.cell(fixed.row, column).text;
      if (shown != cells[i]) {
        return "row " + std::to_string(fixed.row) + " column " + std::to_string(column) +
               ": want '" + cells[i] + "', shown '" + shown + "'";
      }
    }
  }
  return "";
}

// Writes bytes to the program's terminal as another program would: they reach the
// emulator without the program knowing.
void scribble(pid_t pid, std::string_view bytes) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/1";
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// The state letter of /proc/PID/stat: R, S, T (stopped) ...
char processState(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

void sleepFor(double seconds) {
  timespec pause{static_cast<time_t>(seconds),
                 static_cast<long>((seconds - static_cast<long>(seconds)) * 1e9)};
  nanosleep(&pause, nullptr);
}

// ---------------------------------------------------------------------------------------
// The endings the program chooses itself.

struct Ending {
  const char* label;
  std::vector<std::string> args;
  std::string typedAhead;
  bool directoryExists;  // the test directory WS is there before the start
  int status;
  ExpectedScreen screen;  // what the ending leaves on the terminal
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.label;
}

class EndingTest : public ::testing::TestWithParam<Ending> {};

TEST_P(EndingTest, GivesTheTerminalBack) {
  const Ending& ending = GetParam();
  TemporaryDirectory dir;
  if (ending.directoryExists) mkdir((dir.path() + "/WS").c_str(), 0777);
  TerminalSession session(
      {.args = ending.args, .directory = dir.path(), .typedAhead = ending.typedAhead});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, ending.status);
  // The last bytes may still be on their way through the terminal: read on for a moment.
  session.waitUntil([&] { return shows(session, ending.screen); }, 1);
  expectScreen(session, ending.screen);
  expectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalLifecycleE2e, EndingTest,
    ::testing::Values(
        Ending{"Quit", {"WS"}, "q", false, 0, farewellScreen()},
        Ending{"TrapAtStartUp", {"WS"}, "", true, 1, trapScreen("WS")},
        // A name with a dot: the quit finds no file to delete and the trap ends the run.
        Ending{"TrapDuringTheRun", {"W.S"}, "q", false, 1, trapScreen("W.S")},
        Ending{"SyntaxScreen", {}, "", false, 2, syntaxScreen()},
        Ending{"NameTooLongScreen", {"ABCDEFG"}, "", false, 2, nameTooLongScreen()}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.label); });

// A terminal smaller than the panel: one line on standard error, status 1, nothing drawn
// and nothing made.
struct SmallTerminal {
  int rows;
  int columns;
};

void PrintTo(const SmallTerminal& size, std::ostream* out) {
  *out << size.rows << "x" << size.columns;
}

class SmallTerminalTest : public ::testing::TestWithParam<SmallTerminal> {};

TEST_P(SmallTerminalTest, IsRefusedBeforeAnythingHappens) {
  TemporaryDirectory dir;
  const std::string errors = dir.path() + "/stderr";
  TemporaryDirectory run;
  TerminalSession session({.args = {"WS"},
                           .directory = run.path(),
                           .rows = GetParam().rows,
                           .columns = GetParam().columns,
                           .beforeExec = [&errors] {
                             const int fd = open(errors.c_str(), O_WRONLY | O_CREAT, 0644);
                             dup2(fd, STDERR_FILENO);
                           }});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 1);
  EXPECT_EQ(session.output(), "") << "drawn on the terminal";
  const std::string message = readFile(errors);
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  EXPECT_EQ(message.rfind("Tav49: ", 0), 0u) << message;
  for (char ch : message.substr(0, message.size() - 1)) {
    EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << message;
  }
  EXPECT_TRUE(listDirectory(run.path()).empty());
  expectTerminalGivenBack(session);
}

// The same refusal seen on the terminal, with standard error on it.
TEST(TerminalLifecycleE2e, SmallTerminalMessageIsOneLineOnTheTerminal) {
  TemporaryDirectory dir;
  TerminalSession session({.args = {"WS"},
                           .directory = dir.path(),
                           .rows = 24,
                           .columns = 80,
                           .errorsOnTerminal = true});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1);
  const std::string& out = session.output();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(session.text(1, 1, 7), "Tav49: ");
  EXPECT_TRUE(listDirectory(dir.path()).empty());
  expectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(TerminalLifecycleE2e, SmallTerminalTest,
                         ::testing::Values(SmallTerminal{24, 80}, SmallTerminal{25, 79},
                                           SmallTerminal{10, 40}),
                         [](const ::testing::TestParamInfo<SmallTerminal>& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.columns);
                         });

// ---------------------------------------------------------------------------------------
// Signals that end the program: at once, 128 + the signal, the test files as they are.

struct EndingSignal {
  const char* label;
  int sig;
  std::string typed;  // the key that makes the terminal send the signal; empty: kill(2)
};

void PrintTo(const EndingSignal& ending, std::ostream* out) {
  *out << ending.label;
}

class EndingSignalTest : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalTest, EndsAtOnceAndLeavesTheFiles) {
  const EndingSignal& ending = GetParam();
  TemporaryDirectory dir;
  TerminalSession session({.args = {"WS"}, .directory = dir.path()});
  ASSERT_TRUE(waitForCounter(session, 3)) << session.screenText();
  if (ending.typed.empty()) {
    session.signal(ending.sig);
  } else {
    session.type(ending.typed);
  }
  const ExitStatus status = session.waitForExit(5);
  ASSERT_FALSE(status.timedOut) << "still running after the signal";
  ASSERT_TRUE(status.exited) << "killed by signal " << status.code;
  EXPECT_EQ(status.code, 128 + ending.sig);
  expectTerminalGivenBack(session);
  expectTestFilesLeftAsTheyAre(dir.path() + "/WS");
}

INSTANTIATE_TEST_SUITE_P(TerminalLifecycleE2e, EndingSignalTest,
                         ::testing::Values(EndingSignal{"Sigint", SIGINT, ""},
                                           EndingSignal{"Sigterm", SIGTERM, ""},
                                           EndingSignal{"Sigquit", SIGQUIT, ""},
                                           EndingSignal{"Sighup", SIGHUP, ""},
                                           EndingSignal{"CtrlC", SIGINT, "\x03"},
                                           EndingSignal{"CtrlBackslash", SIGQUIT, "\x1c"}),
                         [](const ::testing::TestParamInfo<EndingSignal>& info) {
                           return std::string(info.param.label);
                         });

// ---------------------------------------------------------------------------------------
// Ctrl-Z and continue.

// The program runs as a job under a job-control shell: in a process group of its own, the
// terminal's foreground group, its parent a session leader that waits for it and ends as
// it ended. Only such a job can be stopped: Linux drops a stop signal sent to an orphaned
// process group. The job's pid is written to reportFd.
void runAsJob(int reportFd) {
  const pid_t job = fork();
  if (job < 0) _exit(125);
  if (job == 0) {
    signal(SIGTTOU, SIG_IGN);
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    close(reportFd);
    return;  // on to exec the program
  }
  ssize_t ignored = write(reportFd, &job, sizeof job);
  (void)ignored;
  close(reportFd);
  int status = 0;
  while (waitpid(job, &status, 0) != job) {
    if (errno != EINTR) _exit(125);
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  _exit(125);
}

TEST(TerminalLifecycleE2e, CtrlZStopsWithTheTerminalGivenBackAndContinueRepaints) {
  TemporaryDirectory dir;
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  const int reportFd = report[1];
  TerminalSession session(
      {.args = {"WS"}, .directory = dir.path(), .beforeExec = [reportFd] { runAsJob(reportFd); }});
  close(report[1]);
  pid_t job = -1;
  ASSERT_EQ(read(report[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  close(report[0]);

  ASSERT_TRUE(waitForCounter(session, 20)) << session.screenText();
  EXPECT_FALSE(session.cursorVisible());
  EXPECT_TRUE(rawModes(session.modesNow()));
  const std::string startedAt = session.text(panel::kStartedRow);

  session.type("\x1a");  // Ctrl-Z: the terminal sends SIGTSTP to the job
  ASSERT_TRUE(session.waitUntil([&] { return processState(job) == 'T'; }, 5))
      << "not stopped: " << processState(job);
  session.pump(0.2);
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow())) << "modes while stopped";
  EXPECT_TRUE(session.cursorVisible()) << "cursor while stopped";
  const long stoppedAt = runCounterShown(session);
  session.pump(0.3);
  EXPECT_EQ(runCounterShown(session), stoppedAt) << "passes while stopped";

  // Whatever the user did meanwhile is on the screen; continuing must repaint all of it.
  scribble(job, "\x1b[H\x1b[2J$ jobs\r\n[1]+ Stopped  tav49 WS\r\n$ fg\r\n");
  ASSERT_TRUE(session.waitForText(1, 1, "$ jobs", 2)) << session.screenText();
  const std::size_t mark = session.output().size();
  kill(job, SIGCONT);
  ASSERT_TRUE(session.waitUntil([&] {
    return panelMismatch(session).empty() && runCounterShown(session) > stoppedAt;
  })) << panelMismatch(session)
      << "\n"
      << session.screenText();
  EXPECT_NE(session.output().find("\x1b[2J", mark), std::string::npos) << "no full repaint";
  // The screen comes from the model: a panel drawn afresh would show a later start time.
  EXPECT_EQ(session.text(panel::kStartedRow), startedAt);
  EXPECT_FALSE(session.cursorVisible());
  EXPECT_TRUE(rawModes(session.modesNow()));

  kill(job, SIGTERM);
  const ExitStatus status = session.waitForExit(5);
  ASSERT_TRUE(status.exited);
  EXPECT_EQ(status.code, 128 + SIGTERM);
  expectTerminalGivenBack(session);
}

// Started as a session leader (ssh -t host tav49 NAME, a terminal multiplexer running it
// directly), the program's process group is orphaned and the kernel drops the stop. The
// run goes on, and it must go on in raw mode with the cursor hidden, not with the terminal
// echoing keys over the panel and holding them until Enter.
TEST(TerminalLifecycleE2e, CtrlZThatCannotStopLeavesTheTerminalRaw) {
  TemporaryDirectory dir;
  TerminalSession session({.args = {"WS"}, .directory = dir.path()});
  ASSERT_TRUE(waitForCounter(session, 3)) << session.screenText();
  session.type("\x1a");
  session.pump(0.3);
  const long after = runCounterShown(session);
  // With the terminal's own modes back, the key poll waits for a whole line.
  ASSERT_TRUE(waitForCounter(session, after + 5, 3)) << "the run did not go on";
  EXPECT_TRUE(rawModes(session.modesNow())) << "the terminal was left in its own modes";
  EXPECT_FALSE(session.cursorVisible()) << "the cursor was left visible";
  EXPECT_TRUE(panelMismatch(session).empty()) << panelMismatch(session);
}

// ---------------------------------------------------------------------------------------
// Resizing.

TEST(TerminalLifecycleE2e, ResizeRepaintsTheWholeScreenAndClipsWhenSmaller) {
  TemporaryDirectory dir;
  TerminalSession session({.args = {"WS"}, .directory = dir.path()});
  ASSERT_TRUE(waitForCounter(session, 2)) << session.screenText();

  // Rows the passes never write: only a repaint from the model brings them back.
  scribble(session.pid(), "\x1b[1;1HXXXX\x1b[16;10HYYYY");
  ASSERT_TRUE(session.waitForText(1, 1, "XXXX", 2)) << session.screenText();

  std::size_t mark = session.output().size();
  const auto repainted = [&] {
    return session.output().find("\x1b[2J", mark) != std::string::npos;
  };
  session.resize(30, 100);
  EXPECT_TRUE(session.waitUntil([&] { return repainted() && panelMismatch(session).empty(); }))
      << "repainted " << repainted() << ": " << panelMismatch(session) << "\n"
      << session.screenText();
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(session.text(row, 81, 100), blanks(20)) << "drawn beyond column 80, row " << row;
  }
  for (int row = 26; row <= 30; ++row) {
    EXPECT_EQ(session.text(row, 1, 100), blanks(100)) << "drawn below row 25, row " << row;
  }

  // Smaller than the panel: clipped to what fits, and the run goes on.
  mark = session.output().size();
  session.resize(24, 70);
  EXPECT_TRUE(session.waitUntil([&] {
    return repainted() && panelMismatch(session, 24, 70).empty();
  })) << "repainted "
      << repainted() << ": " << panelMismatch(session, 24, 70) << "\n"
      << session.screenText();
  const long counter = runCounterShown(session);
  EXPECT_TRUE(waitForCounter(session, counter + 3)) << session.screenText();
  EXPECT_TRUE(panelMismatch(session, 24, 70).empty()) << panelMismatch(session, 24, 70);

  mark = session.output().size();
  session.resize(25, 80);
  EXPECT_TRUE(session.waitUntil([&] { return repainted() && panelMismatch(session).empty(); }))
      << "repainted " << repainted() << ": " << panelMismatch(session) << "\n"
      << session.screenText();
  session.type("q");
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  expectTerminalGivenBack(session);
}

// ---------------------------------------------------------------------------------------
// The terminal goes away.

TEST(TerminalLifecycleE2e, TerminalGoneEndsTheRun) {
  TemporaryDirectory dir;
  TerminalSession session({.args = {"WS"}, .directory = dir.path()});
  ASSERT_TRUE(waitForCounter(session, 3)) << session.screenText();
  session.hangUp();
  // A bounded wait: a program that went on with its passes would still be running.
  for (int i = 0; i < 500 && session.running(); ++i) sleepFor(0.01);
  const ExitStatus status = session.waitForExit(0);
  ASSERT_FALSE(status.timedOut) << "still running after the terminal went away";
  EXPECT_TRUE((status.exited && status.code == 128 + SIGHUP) ||
              (!status.exited && status.code == SIGHUP))
      << "exited " << status.exited << " code " << status.code;
  expectTestFilesLeftAsTheyAre(dir.path() + "/WS");
}

}  // namespace
}  // namespace tav49
