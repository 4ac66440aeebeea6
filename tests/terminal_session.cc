/*
 * Starts a program on the slave side of a pseudo-terminal and plays its output into a libvterm
 * screen, so that tests can type keys and inspect cells, title, errors and exit status. There is
 * no background reader: output moves when a waiting method calls readOutput or drainOutput, so the
 * screen is as old as the last wait. During a feed libvterm calls back into
 * EmulatedScreenCallbacks, which updates the touched rows, the cursor's visibility and the title.
 * running() reaps the child and keeps its wait status, which exitStatus() decodes afterwards. The
 * free functions prepare files, read /proc and build strace arguments.
 */
#include "terminal_session.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/utf8.h"

extern char** environ;

namespace tav49 {

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void sleepSeconds(double seconds) {
  // Splits the time into whole seconds and nanoseconds, as nanosleep refuses a nanosecond part of
  // a full second or more: 1.5 becomes 1 s and 500,000,000 ns.
  const timespec pause{static_cast<time_t>(seconds),
                       static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&pause, nullptr);
}

// Does not read the terminal while it waits, so a condition on a session's screen would not change
// here; TerminalSession::waitUntil is for those. The condition is tried before the clock, so it
// runs at least once even with 0 seconds.
bool waitFor(const std::function<bool()>& condition, double seconds) {
  const double deadline = now() + seconds;
  while (!condition()) {
    if (now() > deadline) return false;
    sleepSeconds(0.01);
  }
  return true;
}

namespace {

// ANSI palette index (what SGR 30-37 / 90-97 select) to the DOS colour number.
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives -1 for the terminal's default and -2 for a colour with no DOS number (RGB, or palette
// index 16 and up). The default is tested first because libvterm marks it with a flag beside an
// ordinary colour value, which would otherwise be reported as if the program had chosen it.
int dosColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  const int index = colour.indexed.idx;
  // ANSI and DOS swap the red and blue bits, hence the table; the bright half repeats it 8 higher.
  // Index 1 (red) gives 4, index 9 (bright red) gives 8 + 4 = 12.
  return index < 8 ? kDosOfAnsi[index] : index < 16 ? 8 + kDosOfAnsi[index - 8] : -2;
}

// Builds the list in two steps: the defaults not overridden by extra, then extra itself; after
// that the inherited entries whose key is in neither. With TERM=vt100 in extra, both the default
// TERM=xterm and the inherited TERM are left out.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  const auto keyOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  // The defaults, unless given: a key given twice would be found by its first entry.
  std::vector<std::string> entries;
  for (const std::string fallback : {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=xterm"}) {
    const bool given = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
      return keyOf(e) == keyOf(fallback);
    });
    if (!given) entries.push_back(fallback);
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited = *entry;
    const bool replaced = std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
      return keyOf(e) == keyOf(inherited);
    });
    if (!replaced) result.push_back(inherited);
  }
  result.insert(result.end(), entries.begin(), entries.end());
  return result;
}

}  // namespace

// What libvterm reports back: the cursor shown or hidden, and the rows a write changed.
class EmulatedScreenCallbacks {
 public:
  // One table serves all screens: libvterm keeps the pointer, so the table must outlive them, and
  // the user pointer given at registration tells the callbacks which screen is meant.
  static const VTermScreenCallbacks* get() {
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks all{};
      all.damage = damage;
      all.settermprop = setTermProp;
      return all;
    }();
    return &callbacks;
  }
  // What libvterm leaves to its user: xterm's title stack (CSI 22 t pushes, CSI 23 t pops).
  static const VTermParserCallbacks* fallbacks() {
    static const VTermParserCallbacks callbacks = [] {
      VTermParserCallbacks all{};
      all.csi = csi;
      return all;
    }();
    return &callbacks;
  }

 private:
  static int damage(VTermRect rect, void* user) {
    auto& touched = static_cast<EmulatedScreen*>(user)->touched_;
    // end_row is one past the last changed row. Both ends are clipped so that a rectangle larger
    // than touched_ cannot index outside it.
    const int end = std::min(rect.end_row, static_cast<int>(touched.size()));
    for (int row = std::max(rect.start_row, 0); row < end; ++row) touched[row] = true;
    return 1;
  }
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* screen = static_cast<EmulatedScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) screen->cursorVisible_ = value->boolean;
    if (prop == VTERM_PROP_TITLE) screen->title_ = value->string ? value->string : "";
    return 1;
  }
  static int csi(const char* leader, const long args[], int argcount, const char* intermed,
                 char command, void* user) {
    // Takes plain CSI t sequences; one with a leader or intermediate byte is a different command.
    // Returning 0 tells libvterm that the sequence was not handled.
    if (command != 't' || argcount < 1 || (leader && leader[0]) || (intermed && intermed[0])) {
      return 0;
    }
    auto* screen = static_cast<EmulatedScreen*>(user);
    auto& stack = screen->titleStack_;
    // CSI_ARG strips the flag bit libvterm keeps in an argument to mark that a sub-argument
    // follows. A second argument, as in CSI 22;0 t, is not looked at.
    switch (CSI_ARG(args[0])) {
      case 22:
        // A push copies the title and leaves it showing, so a program that pushes and then sets
        // its own title gets the old one back with the pop. A pop from an empty stack changes
        // nothing.
        stack.push_back(screen->title_);
        return 1;
      case 23:
        if (!stack.empty()) {
          screen->title_ = stack.back();
          stack.pop_back();
        }
        return 1;
      default:
        return 0;
    }
  }
};

EmulatedScreen::EmulatedScreen(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), touched_(static_cast<std::size_t>(rows)) {
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // The callbacks go in before the reset, since the reset already reports through them. The rows
  // it marks as touched are cleared by the first feed.
  vterm_screen_set_callbacks(screen_, EmulatedScreenCallbacks::get(), this);
  vterm_screen_set_unrecognised_fallbacks(screen_, EmulatedScreenCallbacks::fallbacks(), this);
  vterm_screen_reset(screen_, 1);
}

EmulatedScreen::~EmulatedScreen() {
  // Frees the screen as well: screen_ belongs to vterm_ and must not be freed by itself.
  vterm_free(vterm_);
}

// touched() speaks of one feed, so the marks are cleared first. Within a session each successful
// read is a feed of its own, and a later read wipes the marks of the one before.
void EmulatedScreen::feed(std::string_view bytes) {
  std::fill(touched_.begin(), touched_.end(), false);
  // A character split between two reads is fed whole: libvterm 0.1 turns the first part
  // into U+FFFD when an escape sequence follows in the next feed.
  std::string data = pendingUtf8_;
  data.append(bytes);
  std::size_t keep = 0;
  // Steps back over at most three continuation bytes to the last lead byte and holds the character
  // back if it needs more bytes than are there. Data ending in E2 94 stops at k = 2 with length 3,
  // so 2 bytes are kept; once 80 arrives, k = 3 equals the length and all is fed.
  for (std::size_t k = 1; k <= 3 && k <= data.size(); ++k) {
    const auto byte = static_cast<unsigned char>(data[data.size() - k]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    keep = length > k ? k : 0;
    break;
  }
  pendingUtf8_ = data.substr(data.size() - keep);
  vterm_input_write(vterm_, data.data(), data.size() - keep);
}

void EmulatedScreen::resize(int rows, int columns) {
  // Sized before libvterm resizes, because vterm_set_size can call damage(), which clips against
  // the size of touched_.
  touched_.assign(static_cast<std::size_t>(rows), false);
  vterm_set_size(vterm_, rows, columns);
}

bool EmulatedScreen::touched(int row) const {
  return row >= 1 && row <= static_cast<int>(touched_.size()) && touched_[row - 1];
}

ScreenCell EmulatedScreen::cell(int row, int column) const {
  VTermScreenCell cell{};
  // libvterm counts rows and columns from 0, this interface from 1.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ScreenCell result;
  if (cell.chars[0] == 0) {
    result.text.push_back(' ');
  } else {
    // A cell can hold a base character followed by combining ones; the list ends at a zero or at
    // the array's end, and all of them go into the one text.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      appendUtf8(result.text, cell.chars[i]);
    }
  }
  result.foreground = dosColour(cell.fg, true);
  result.background = dosColour(cell.bg, false);
  result.blink = cell.attrs.blink;
  return result;
}

std::string EmulatedScreen::text(int row, int first, int last) const {
  std::string line;
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  // The default last column of 80 is cut to the real width, so a narrower screen gives a shorter
  // string and no cells beyond its edge are asked for.
  for (int column = first; column <= std::min(last, columns); ++column)
    line += cell(row, column).text;
  return line;
}

std::string EmulatedScreen::screenText() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string all;
  for (int row = 1; row <= rows; ++row) all += text(row, 1, columns) + "\n";
  return all;
}

int EmulatedScreen::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int EmulatedScreen::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

std::vector<std::string> utf8Cells(std::string_view utf8) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone gives the length, so the text must be valid UTF-8: 0x41 takes 1 byte,
    // 0xC3 takes 2, 0xE2 takes 3. A character cut off at the end yields the bytes that are left.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    cells.emplace_back(utf8.substr(i, length));
    i += length;
  }
  return cells;
}

// Order matters: the terminal gets its size and saved modes, then the typed-ahead keys, and the
// program is forked last, so it finds all of them in place at its first instruction.
TerminalSession::TerminalSession(const SessionOptions& options)
    : screen_(options.rows, options.columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Without this the program would inherit the master side, and hangUp() could not make the
  // terminal go away while the program itself held it open.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave_, &modesBefore_);
  if (!options.typedAhead.empty()) {
    // The terminal takes typed bytes in when its kernel worker gets to them, which may be
    // after a quick run has given the terminal back; a key the run never read would then
    // be echoed onto its last screen. A terminal that does not echo shows only the run.
    modesBefore_.c_lflag &= ~tcflag_t{ECHO};
    tcsetattr(slave_, TCSANOW, &modesBefore_);
    type(options.typedAhead);
  }

  int errorsPipe[2] = {-1, -1};
  if (!options.errorsOnTerminal) {
    // Both ends close on exec; the copy that dup2 makes as descriptor 2 does not carry the flag
    // and survives.
    if (pipe2(errorsPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    errorsFd_ = errorsPipe[0];
    // readErrors() reads until nothing is left; on a blocking pipe it would hang there while the
    // program is still running.
    fcntl(errorsFd_, F_SETFL, O_NONBLOCK);
  }

  // argv and envp in the child are pointers into these strings, so both vectors must stay
  // unchanged from here until execve.
  std::vector<std::string> argvText = {options.program};
  argvText.insert(argvText.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envText = childEnvironment(options.environment);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // A new session has no controlling terminal, which TIOCSCTTY requires of its caller. With the
    // slave as controlling terminal, keys such as Ctrl-C, size changes and a hang-up reach the
    // program as signals.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(errorsPipe[1] >= 0 ? errorsPipe[1] : slave_, 2);
    // If the slave already had a number from 0 to 2, closing it would take away a standard stream
    // just set up.
    if (slave_ > 2) close(slave_);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.beforeExec) options.beforeExec();
    // execve does not search PATH, and a relative program path is resolved after the chdir above.
    // It returns only on failure: status 127 then means the program did not start, 126 that the
    // directory could not be entered.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent gives up its copy of the write end, so the pipe reports end of file once the
  // program's side is closed.
  if (errorsPipe[1] >= 0) close(errorsPipe[1]);
}

TerminalSession::~TerminalSession() {
  // Once reaped, the process number may belong to another process, so no signal is sent then.
  // Otherwise the program is killed and waited for, which leaves no zombie behind a test that
  // ended early.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (errorsFd_ >= 0) close(errorsFd_);
}

void TerminalSession::type(std::string_view bytes) {
  while (!bytes.empty()) {
    // What is written to the master arrives as keyboard input. A write may take just a part, so
    // the rest is offered again, and an interrupted one is repeated.
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("typing failed");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TerminalSession::readErrors() {
  if (errorsFd_ < 0) return;
  char buffer[4096];
  ssize_t count;
  while ((count = read(errorsFd_, buffer, sizeof buffer)) > 0) {
    errors_.append(buffer, static_cast<std::size_t>(count));
  }
}

const std::string& TerminalSession::errors() {
  readErrors();
  return errors_;
}

// True means bytes arrived, which the draining loops rely on to stop; a timeout, a hang-up and a
// read error all give false. Standard error is still collected after hangUp().
bool TerminalSession::readOutput(int timeoutMs) {
  readErrors();  // a pipe left full would block the program
  if (master_ < 0) return false;
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) <= 0) return false;
  char buffer[65536];
  const ssize_t count = read(master_, buffer, sizeof buffer);
  if (count <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(count));
  screen_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
  return true;
}

// Drains the terminal before each look at the condition, so that it judges the newest screen. The
// 10 ms read returns early when output comes and otherwise lets conditions that don't depend on
// output be tried again.
bool TerminalSession::waitUntil(const std::function<bool()>& condition, double seconds) {
  const double deadline = now() + seconds;
  while (true) {
    while (readOutput(0)) {
    }
    if (condition()) return true;
    if (now() > deadline) return false;
    readOutput(10);
  }
}

bool TerminalSession::waitForText(int row, int column, std::string_view utf8, double seconds) {
  return waitUntil(
      [&] {
        const std::string shown = text(row, column, 80);
        // Compares bytes from the column onwards and ignores what follows; a row shorter than the
        // wanted text does not match. The text is read up to column 80.
        return shown.compare(0, utf8.size(), utf8) == 0;
      },
      seconds);
}

void TerminalSession::pump(double seconds) {
  const double deadline = now() + seconds;
  while (now() < deadline) readOutput(10);
}

bool TerminalSession::drainOutput(double seconds) {
  if (master_ < 0 || slave_ < 0) return true;  // hung up: nothing is on its way
  constexpr std::string_view kMark = "[tav49 test: all read]";
  if (write(slave_, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size())) {
    return false;
  }
  // The bytes are gathered apart from the emulator so that the mark can be cut out before it
  // reaches the screen. They are searched from the start each round, which finds a mark split
  // between two reads, and they go to the screen as a single feed.
  std::string bytes;
  std::size_t mark = std::string::npos;
  const double deadline = now() + seconds;
  while ((mark = bytes.find(kMark)) == std::string::npos && now() < deadline) {
    readErrors();
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) continue;
    char buffer[65536];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  if (mark != std::string::npos) bytes.erase(mark, kMark.size());
  output_ += bytes;
  screen_.feed(bytes);
  return mark != std::string::npos;
}

// waitpid hands out the status of an ended child once, so it is kept in waitStatus_ and reaped_
// stops further calls.
bool TerminalSession::running() {
  if (reaped_) return false;
  if (waitpid(pid_, &waitStatus_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

ExitStatus TerminalSession::waitForExit(double seconds) {
  const double deadline = now() + seconds;
  while (running()) {
    // On a timeout the program is left running, so the test can go on with it or let the
    // destructor kill it.
    if (now() > deadline) {
      ExitStatus status;
      status.timedOut = true;
      return status;
    }
    readOutput(10);
  }
  // Output written just before the end may still be in the terminal, so it is read before the
  // status is returned.
  while (readOutput(0)) {
  }
  return exitStatus();
}

ExitStatus TerminalSession::waitForExitUnread(double seconds) {
  const double deadline = now() + seconds;
  while (running()) {
    if (now() > deadline) {
      ExitStatus status;
      status.timedOut = true;
      return status;
    }
    readErrors();
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  return exitStatus();
}

// Meaningful after running() has returned false. An exit with 3 gives exited and code 3; death by
// SIGTERM gives exited false and code 15.
ExitStatus TerminalSession::exitStatus() const {
  ExitStatus status;
  status.exited = WIFEXITED(waitStatus_);
  status.code = status.exited ? WEXITSTATUS(waitStatus_) : WTERMSIG(waitStatus_);
  return status;
}

bool TerminalSession::blockedInWrite() const {
  const std::string syscall = readFile("/proc/" + std::to_string(pid_) + "/syscall");
  // The file starts with the number of the system call the process is blocked in. The blank keeps
  // a number from matching a longer one that begins with the same digits. An unreadable file gives
  // an empty string and so false.
  return syscall.rfind(std::to_string(SYS_write) + " ", 0) == 0;
}

ScreenCell TerminalSession::cell(int row, int column) const {
  return screen_.cell(row, column);
}

std::string TerminalSession::text(int row, int first, int last) const {
  return screen_.text(row, first, last);
}

std::string TerminalSession::screenText() const {
  return screen_.screenText();
}

int TerminalSession::cursorRow() const {
  return screen_.cursorRow();
}

int TerminalSession::cursorColumn() const {
  return screen_.cursorColumn();
}

termios TerminalSession::modesNow() const {
  termios modes{};
  // Works after the program's end because the session holds the slave open itself. After hangUp()
  // the call fails and the modes come back zeroed.
  tcgetattr(slave_, &modes);
  return modes;
}

void TerminalSession::signal(int sig) {
  kill(pid_, sig);
}

// The kernel's size and the emulator's must agree, or the program would draw for a different width
// than the screen has. Changing the kernel's size also sends SIGWINCH to the terminal's foreground
// process group.
void TerminalSession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  screen_.resize(rows, columns);
}

void TerminalSession::suspendOutput() {
  tcflow(slave_, TCOOFF);
}

// The session's own slave is closed along with the master. The -1 values keep the destructor from
// closing the numbers again and make readOutput() and drainOutput() return at once; type() throws
// from here on.
void TerminalSession::hangUp() {
  close(master_);
  master_ = -1;
  close(slave_);
  slave_ = -1;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tav49-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // Tests make directories read-only; give the owner back every right before removing.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a directory on the next increment, so the rights are restored just
    // before it is opened. Links are passed over because chmod follows them and would change a
    // directory outside this one.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // Copies until end of file without asking for a size, which matters for /proc files, as they
  // report a size of 0.
  bytes << in.rdbuf();
  return bytes.str();
}

void writeScript(const std::string& path, const std::string& body, mode_t mode) {
  // The temporary stream closes the file at the end of this statement. The mode comes after it, so
  // it may lack write permission, and the script is no longer open for writing when someone runs
  // it.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), mode);
}

bool exists(const std::string& path) {
  struct stat info {};
  // lstat looks at the name itself, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string findStrace() {
  const char* path = getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH means the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::vector<std::string> straceHoldingOpen(const std::string& name, int nth,
                                           const std::vector<std::string>& programArgs) {
  // -P limits the trace to the named file, so nth counts opens of that file and no others. The
  // delay is in microseconds: 60,000,000 is the minute. The program must come after the options,
  // since strace passes on whatever follows it.
  std::vector<std::string> args = {
      "-f",
      "-o",
      "/dev/null",
      "-P",
      name,
      "-e",
      "trace=open,openat",
      "-e",
      "inject=open,openat:delay_enter=60000000:when=" + std::to_string(nth),
      TAV49_BINARY};
  args.insert(args.end(), programArgs.begin(), programArgs.end());
  return args;
}

pid_t tracedBy(pid_t strace) {
  const std::string children =
      readFile("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) + "/children");
  // The file lists child numbers separated by blanks, and atol stops at the first blank: "4711
  // 4712 " gives 4711.
  return children.empty() ? -1 : static_cast<pid_t>(std::atol(children.c_str()));
}

}  // namespace tav49
