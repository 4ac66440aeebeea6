// Runs the real tav49 binary in a pseudo-terminal and reads the screen back through
// libvterm, a real terminal emulator: what a user would see, cell by cell with colours.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tav49 {

struct SessionOptions {
  std::vector<std::string> args;  // after the program name
  std::string directory;          // the current directory of the program
  // KEY=VALUE entries added to (or replacing in) the inherited environment. LANG and
  // LC_ALL are C.UTF-8 and TERM is xterm unless given here.
  std::vector<std::string> environment;
  // Bytes typed before the program starts: they wait in the terminal's queue, so N-1
  // keys and a q make exactly N passes.
  std::string typedAhead;
  int rows = 25;
  int columns = 80;
  std::string program = TAV49_BINARY;
  // Runs in the child just before exec (for limits such as RLIMIT_NOFILE).
  std::function<void()> beforeExec;
  // Standard error on the terminal as well; otherwise it goes to a pipe the session reads
  // as errors(), so a cause line never lands on the screen a test compares.
  bool errorsOnTerminal = false;
};

struct ScreenCell {
  std::string text;  // the cell's character as UTF-8; " " for an empty cell
  int foreground;    // DOS colour number 0-15; -1 for the terminal's default
  int background;    // DOS colour number 0-7; -1 for the terminal's default
  bool blink;
};

// A libvterm screen that bytes are fed into: the one a session reads, or a second one
// that a recorded output is played into byte by byte.
class EmulatedScreen {
 public:
  explicit EmulatedScreen(int rows = 25, int columns = 80);
  ~EmulatedScreen();
  EmulatedScreen(const EmulatedScreen&) = delete;
  EmulatedScreen& operator=(const EmulatedScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);

  // Rows and columns count from 1.
  ScreenCell cell(int row, int column) const;
  // The UTF-8 text of columns first..last of a row.
  std::string text(int row, int first = 1, int last = 80) const;
  std::string screenText() const;  // all rows, joined by newlines, for failure messages
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  // The window title (OSC 2), with xterm's title stack, which libvterm leaves out.
  const std::string& title() const { return title_; }
  // Whether the last feed changed a cell of the row.
  bool touched(int row) const;

 private:
  friend class EmulatedScreenCallbacks;

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  std::string title_;
  std::vector<std::string> titleStack_;
  std::string pendingUtf8_;  // the start of a character whose rest has not come yet
  std::vector<bool> touched_;
};

// Splits UTF-8 text into its characters, one per screen cell.
std::vector<std::string> utf8Cells(std::string_view utf8);

struct ExitStatus {
  bool exited = false;  // false: ended by a signal, or not ended within the time
  int code = -1;        // exit code, or the signal number when !exited
  bool timedOut = false;
};

class TerminalSession {
 public:
  explicit TerminalSession(const SessionOptions& options);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void type(std::string_view bytes);
  // Reads the program's output into the emulator until the condition holds or the time
  // is up; true when it held.
  bool waitUntil(const std::function<bool()>& condition, double seconds = 10);
  bool waitForText(int row, int column, std::string_view utf8, double seconds = 10);
  // Waits for the program to end, reading its output meanwhile.
  ExitStatus waitForExit(double seconds = 10);
  // Reads whatever output is there for a while (to let the screen settle).
  void pump(double seconds);
  // Reads until all the program wrote on the terminal so far has arrived: a mark written on
  // the program's side after it comes out after it (and is dropped). For after the end,
  // when no screen change is left to wait for. False when the mark did not come in time.
  bool drainOutput(double seconds = 10);

  // Rows and columns count from 1.
  ScreenCell cell(int row, int column) const;
  // The UTF-8 text of columns first..last of a row.
  std::string text(int row, int first = 1, int last = 80) const;
  std::string screenText() const;  // all rows, joined by newlines, for failure messages
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return screen_.cursorVisible(); }
  const std::string& title() const { return screen_.title(); }
  // Feeds bytes to the emulator as if the terminal had them before (a title of its own).
  void feedScreen(std::string_view bytes) { screen_.feed(bytes); }

  // The modes of the terminal before the program started, and now.
  const termios& modesBefore() const { return modesBefore_; }
  termios modesNow() const;

  pid_t pid() const { return pid_; }
  bool running();
  void signal(int sig);
  void resize(int rows, int columns);
  // Suspends the terminal's output as XOFF does: the program's writes wait.
  void suspendOutput();
  // Closes the terminal's master side: for the program the terminal has gone away.
  void hangUp();
  const std::string& output() const { return output_; }
  // What the program wrote on standard error so far (empty with errorsOnTerminal).
  const std::string& errors();
  // Waits for the program to end without reading its terminal: output it writes meanwhile
  // stays unread, so a program that waits for the terminal would stay blocked.
  ExitStatus waitForExitUnread(double seconds);
  // Whether the program is blocked in a write(2) (Linux's /proc/PID/syscall).
  bool blockedInWrite() const;

 private:
  bool readOutput(int timeoutMs);
  void readErrors();
  ExitStatus exitStatus() const;

  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can be read after the program ends
  int errorsFd_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int waitStatus_ = 0;
  EmulatedScreen screen_;
  termios modesBefore_{};
  std::string output_;
  std::string errors_;
};

// Equal modes: the fields a program changes when it goes raw and back.
bool sameModes(const termios& a, const termios& b);

// A fresh temporary directory, removed with everything in it at the end of the scope.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes a /bin/sh script of the body, with the given mode.
void writeScript(const std::string& path, const std::string& body, mode_t mode = 0755);
bool exists(const std::string& path);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> listDirectory(const std::string& path);

// Seconds on the monotonic clock, for the deadlines of waits.
double now();
void sleepSeconds(double seconds);
// Looks at the condition every 10 ms until it holds or the time is up; true when it held.
bool waitFor(const std::function<bool()>& condition, double seconds);

// strace from PATH, or empty.
std::string findStrace();
// The arguments that make strace run the program with programArgs and hold the program's
// nth open of a file by that name (as the program names it) for a minute: what it drew
// before that open can be read while nothing moves. Under strace a sanitized program must
// run with detect_leaks=0 in ASAN_OPTIONS.
std::vector<std::string> straceHoldingOpen(const std::string& name, int nth,
                                           const std::vector<std::string>& programArgs);
// The process strace runs; -1 while there is none.
pid_t tracedBy(pid_t strace);

}  // namespace tav49
