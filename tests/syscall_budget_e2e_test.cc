// The system-call budget of a pass, counted with strace on the real binary: in steady
// state a pass makes its 15 creates, 180 writes and 15 closes, at most one terminal write
// (under 200 bytes), at most one look at the keyboard, and nothing else. With a run record,
// a pass that ends an interval makes one write more, of a whole line (and may take memory
// for making it), and any other pass nothing more. The counts are the test; how long the calls take
// is for the benchmarks in bench/.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

constexpr const char* kName = "WS";
constexpr int kPasses = 50;
constexpr std::size_t kTerminalBytesBelow = 200;

constexpr const char* kRecordName = "run.log";

// The options go before the name.
std::vector<std::string> straceArgs(const std::string& traceFile,
                                    const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"-f", "-e", "trace=all", "-o", traceFile, TAV49_BINARY};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(kName);
  return args;
}

// LeakSanitizer cannot run under ptrace: a sanitized binary is traced without it.
std::string asanOptions() {
  const char* current = getenv("ASAN_OPTIONS");
  const std::string kept = current != nullptr && *current != '\0' ? std::string(current) + ":" : "";
  return "ASAN_OPTIONS=" + kept + "detect_leaks=0";
}

// N-1 keys that do nothing, then q: exactly N passes.
std::string keysForPasses(int passes) {
  return std::string(passes - 1, 'x') + "q";
}

// One line of strace output.
struct Call {
  std::string name;
  std::string args;
  long result = 0;
  std::string line;

  int firstInt() const { return std::atoi(args.c_str()); }
  // The last argument, for write and read: the byte count asked for.
  long lastInt() const {
    const auto comma = args.rfind(", ");
    return comma == std::string::npos ? -1 : std::atol(args.c_str() + comma + 2);
  }
  // The first quoted argument (the path of an openat).
  std::string quoted() const {
    const auto open = args.find('"');
    const auto close = open == std::string::npos ? open : args.find('"', open + 1);
    return close == std::string::npos ? std::string() : args.substr(open + 1, close - open - 1);
  }
};

std::vector<Call> readTrace(const std::string& path) {
  std::vector<Call> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t at = 0;  // skip the pid that -f puts first
    while (at < line.size() && (isdigit(static_cast<unsigned char>(line[at])) || line[at] == ' ')) {
      ++at;
    }
    const std::string rest = line.substr(at);
    if (rest.starts_with("---") || rest.starts_with("+++")) continue;  // signals, the exit
    const auto paren = rest.find('(');
    if (paren == std::string::npos) continue;
    Call call;
    call.name = rest.substr(0, paren);
    call.line = line;
    const auto equals = rest.rfind(") = ");
    if (equals != std::string::npos && equals > paren) {
      call.args = rest.substr(paren + 1, equals - paren - 1);
      call.result = std::atol(rest.c_str() + equals + 4);
    } else {
      call.args = rest.substr(paren + 1);  // unfinished, or the final exit_group
      call.result = -1;
    }
    calls.push_back(call);
  }
  return calls;
}

// A create of a test file: write-only, created or emptied (further flags are the host's).
bool createsTestFile(const Call& call) {
  if (call.name != "openat" || !call.quoted().starts_with(kName)) return false;
  for (const char* flag : {"O_WRONLY", "O_CREAT", "O_TRUNC"}) {
    if (call.args.find(flag) == std::string::npos) return false;
  }
  return true;
}

bool looksAtStandardInput(const Call& call) {
  if (call.name == "read" || call.name == "readv") return call.firstInt() == 0;
  if (call.name == "poll" || call.name == "ppoll") return call.args.starts_with("[{fd=0,");
  if (call.name == "select" || call.name == "pselect6") {
    return call.args.find("[0]") != std::string::npos;
  }
  return false;
}

// The calls of one pass: from its create of test file 1 up to the next pass's. So a pass
// holds its file work, its key poll, and the flush of what it printed afterwards, which
// happens as the next pass begins.
std::vector<std::vector<Call>> splitIntoPasses(const std::vector<Call>& calls) {
  const std::string first = std::string(kName) + "1";
  std::vector<std::vector<Call>> passes;
  for (const Call& call : calls) {
    if (call.name == "openat" && call.quoted() == first) passes.emplace_back();
    if (!passes.empty()) passes.back().push_back(call);
  }
  return passes;
}

// Memory for the allocator: a pass that formats a record line may be the first to need an
// allocation of its size (the sanitizers' allocator maps a region per size).
bool isMemoryCall(const Call& call) {
  return call.name == "mmap" || call.name == "munmap" || call.name == "brk" ||
         call.name == "madvise";
}

// Everything wrong with one steady-state pass, one line each; empty when it keeps to the
// budget. A write to recordFd (when there is one) is the record's, at most one a pass;
// only a pass that makes it may also take memory from the system.
std::string checkPass(const std::vector<Call>& pass, int recordFd, int& recordWrites) {
  std::ostringstream problems;
  recordWrites = 0;
  std::vector<int> fds;
  std::vector<const Call*> writes;
  std::vector<int> closes;
  int terminalWrites = 0;
  int keyboardLooks = 0;
  int beyond = 0;
  std::vector<const Call*> memoryCalls;  // allowed where the record line is made
  for (const Call& call : pass) {
    if (createsTestFile(call)) {
      const std::string expected = std::string(kName) + std::to_string(fds.size() + 1);
      if (call.quoted() != expected || call.args.find(", 0666") == std::string::npos) {
        problems << "create out of order or with another mode: " << call.line << "\n";
      }
      fds.push_back(static_cast<int>(call.result));
    } else if (call.name == "write" && call.firstInt() == 1) {
      ++terminalWrites;
      if (static_cast<std::size_t>(call.lastInt()) >= kTerminalBytesBelow) {
        problems << "terminal write of " << call.lastInt() << " bytes: " << call.line << "\n";
      }
    } else if (call.name == "write" &&
               std::find(fds.begin(), fds.end(), call.firstInt()) != fds.end()) {
      writes.push_back(&call);
    } else if (recordFd >= 0 && call.name == "write" && call.firstInt() == recordFd) {
      ++recordWrites;
      if (call.result != call.lastInt()) {
        problems << "a record write that did not take its whole line: " << call.line << "\n";
      }
    } else if (call.name == "close" &&
               std::find(fds.begin(), fds.end(), call.firstInt()) != fds.end()) {
      closes.push_back(call.firstInt());
    } else if (looksAtStandardInput(call)) {
      ++keyboardLooks;
    } else if (recordFd >= 0 && isMemoryCall(call)) {
      memoryCalls.push_back(&call);
    } else if (++beyond <= 10) {
      problems << "a call beyond the budget: " << call.line << "\n";
    }
  }
  if (recordWrites == 0) {
    for (const Call* call : memoryCalls) {
      if (++beyond <= 10) problems << "a call beyond the budget: " << call->line << "\n";
    }
  }
  if (beyond > 10) problems << "... " << beyond << " calls beyond the budget in all\n";
  constexpr auto kFiles = static_cast<std::size_t>(kTestFileCount);
  constexpr auto kWrites = static_cast<std::size_t>(kPassWriteCount);
  if (fds.size() != kFiles) problems << fds.size() << " creates instead of " << kFiles << "\n";
  if (writes.size() != kWrites) {
    problems << writes.size() << " file writes instead of " << kWrites << "\n";
  }
  if (closes.size() != kFiles) problems << closes.size() << " closes instead of " << kFiles << "\n";
  if (terminalWrites > 1) problems << terminalWrites << " terminal writes instead of at most 1\n";
  if (keyboardLooks > 1) problems << keyboardLooks << " keyboard looks instead of at most 1\n";
  if (recordWrites > 1) problems << recordWrites << " record writes instead of at most 1\n";
  if (!problems.str().empty() || fds.size() != kFiles) return problems.str();

  // Line 1 to files 1-15, then line 2, then line 3; each line as 1, 52, 1 and 2 bytes.
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const int file = static_cast<int>(i / kTestLineWrites.size() % kFiles);
    const long size = static_cast<long>(kTestLineWrites[i % kTestLineWrites.size()].size());
    if (writes[i]->firstInt() != fds[file] || writes[i]->lastInt() != size) {
      problems << "write " << i + 1 << " should be " << size << " bytes to file " << file + 1
               << ": " << writes[i]->line << "\n";
      break;
    }
  }
  for (std::size_t k = 0; k < closes.size(); ++k) {
    if (closes[k] != fds[k]) {
      problems << "close " << k + 1 << " is of descriptor " << closes[k] << ", not file " << k + 1
               << "\n";
      break;
    }
  }
  return problems.str();
}

// The descriptor the record file was opened as; -1 when it was not.
int recordDescriptor(const std::vector<Call>& calls) {
  for (const Call& call : calls) {
    if (call.name == "openat" && call.quoted() == kRecordName) {
      EXPECT_NE(call.args.find("O_APPEND"), std::string::npos) << call.line;
      return static_cast<int>(call.result);
    }
  }
  return -1;
}

// Passes 3 to the one before the last (which quits) are steady: the first draws the
// panel and reads the keys, the second flushes the first one's closing steps. Counts the
// steady passes that wrote to the record.
void expectBudget(const std::string& traceFile, int expectedPasses, int& passesWritingTheRecord) {
  passesWritingTheRecord = 0;
  const std::vector<Call> calls = readTrace(traceFile);
  if (calls.empty() || calls.front().name != "execve") {
    GTEST_SKIP() << "strace produced no trace here (ptrace not permitted?)";
  }
  const auto passes = splitIntoPasses(calls);
  if (expectedPasses > 0) {
    ASSERT_EQ(passes.size(), static_cast<std::size_t>(expectedPasses));
  }
  ASSERT_GE(passes.size(), 5u) << "too few passes to see a steady state";
  const int recordFd = recordDescriptor(calls);
  for (std::size_t i = 2; i + 1 < passes.size(); ++i) {
    int recordWrites = 0;
    const std::string problems = checkPass(passes[i], recordFd, recordWrites);
    passesWritingTheRecord += recordWrites;
    EXPECT_EQ(problems, "") << "pass " << i + 1;
    if (!problems.empty()) break;  // one pass tells it; the rest repeat it
  }
}

// Without a record: no pass writes more.
void expectBudget(const std::string& traceFile, int expectedPasses) {
  int passesWritingTheRecord = 0;
  expectBudget(traceFile, expectedPasses, passesWritingTheRecord);
  EXPECT_EQ(passesWritingTheRecord, 0);
}

class SyscallBudgetE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    strace_ = findStrace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed: the budget is not counted";
    traceFile_ = dir_.path() + "/trace.txt";
    workDir_ = dir_.path() + "/work";
    ASSERT_EQ(mkdir(workDir_.c_str(), 0700), 0);
  }

  TemporaryDirectory dir_;
  std::string strace_;
  std::string traceFile_;
  std::string workDir_;
};

// The program traced with its keys on a pipe and its output on /dev/null, as a benchmark
// or a script runs it; its exit status.
int runOnAPipe(const std::string& strace, const std::vector<std::string>& args,
               const std::string& directory, const std::string& typed) {
  int keys[2];
  if (pipe(keys) != 0 ||
      write(keys[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    ADD_FAILURE() << "no pipe for the keys";
    return -1;
  }
  close(keys[1]);

  std::vector<std::string> argvText = {strace};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::string asan = asanOptions();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (chdir(directory.c_str()) != 0 || null < 0) _exit(127);
    dup2(keys[0], STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    putenv(asan.data());
    std::vector<char*> argv;
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(keys[0]);

  int status = 0;
  const time_t deadline = time(nullptr) + 120;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && time(nullptr) < deadline) {
    usleep(10000);
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the traced program did not end";
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SyscallBudgetE2e, KeysOnAPipeOutputToDevNull) {
  ASSERT_EQ(runOnAPipe(strace_, straceArgs(traceFile_), workDir_, keysForPasses(kPasses)), 0)
      << "strace or the program failed";
  expectBudget(traceFile_, kPasses);
}

// With a run record: the passes that end an interval write one whole line to it, every
// other pass keeps the budget of a run without one. Each writing pass is one interval line
// of the record, however many seconds a loaded machine makes the 200 passes cross.
TEST_F(SyscallBudgetE2e, WithARecordOnlyPassesThatEndAnIntervalWriteMore) {
  constexpr int kRecordPasses = 200;
  const auto args =
      straceArgs(traceFile_, {"--log", kRecordName, "--passes", std::to_string(kRecordPasses)});
  ASSERT_EQ(runOnAPipe(strace_, args, workDir_, ""), 0) << "strace or the program failed";
  int writingPasses = 0;
  expectBudget(traceFile_, kRecordPasses, writingPasses);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string record = readFile(workDir_ + "/" + kRecordName);
  const auto lines = std::count(record.begin(), record.end(), '\n');
  // The start line, the interval of the last second and the end line come outside the
  // steady passes.
  EXPECT_GE(writingPasses, 1) << "the passes crossed no second: " << record;
  EXPECT_LE(writingPasses, lines - 3) << record;
  // The last pass may close a second too: its line then comes with the ending's writes.
  EXPECT_GE(writingPasses, lines - 4) << record;
}

// On a terminal, with the keys typed ahead: they wait in the terminal's queue.
TEST_F(SyscallBudgetE2e, OnATerminalWithKeysTypedAhead) {
  TerminalSession session({.args = straceArgs(traceFile_),
                           .directory = workDir_,
                           .environment = {asanOptions()},
                           .typedAhead = keysForPasses(kPasses),
                           .program = strace_});
  const ExitStatus status = session.waitForExit(120);
  ASSERT_TRUE(status.exited) << session.screenText();
  ASSERT_EQ(status.code, 0);
  expectBudget(traceFile_, kPasses);
}

// On a terminal with no key waiting: every pass looks at the keyboard once, and finds
// nothing until the q.
TEST_F(SyscallBudgetE2e, OnATerminalWithNoKeyWaiting) {
  TerminalSession session({.args = straceArgs(traceFile_),
                           .directory = workDir_,
                           .environment = {asanOptions()},
                           .program = strace_});
  const bool counted = session.waitUntil([&] { return runCounterShown(session) >= kPasses; }, 120);
  ASSERT_TRUE(counted) << session.screenText();
  session.type("q");
  const ExitStatus status = session.waitForExit(60);
  ASSERT_TRUE(status.exited) << session.screenText();
  ASSERT_EQ(status.code, 0);
  expectBudget(traceFile_, 0);
}

}  // namespace
}  // namespace tav49
