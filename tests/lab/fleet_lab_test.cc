// Workstations against a real file server across real links: the lab (lab/lab) puts a
// server and workstations in network namespaces, mounts the server's folder on each
// workstation through sshfs and through smbnetfs (SMB), and puts faults on one link.
// Each workstation's tav49 runs in a pseudo-terminal, its pass count read off the panel
// through libvterm; or headless, started together as an orchestrator starts them, with
// run records that the real tav49-report reads (the table, the plot, the live view in a
// pseudo-terminal), the passes checked against the servers' own logs. The figures
// measured are printed for the record.
#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "record_reading.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

const std::string kLab = TAV49_SOURCE_DIR "/lab/lab";
// Seconds that any single wait of a test may take: a start, a quit, the lab going up.
constexpr double kBound = 30;

bool onPath(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Why this machine cannot hold the lab; empty when it can.
std::string missingPrerequisite() {
  if (geteuid() != 0) return "not running as root, which namespaces and FUSE mounts need";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing or not usable";
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "no network namespaces here";
  for (const char* program :
       {"ip", "nsenter", "nft", "sshd", "ssh", "ssh-keygen", "sshfs", "fusermount3", "smbd",
        "smbpasswd", "smbnetfs", "vde_switch", "wirefilter"}) {
    if (!onPath(program)) {
      return std::string(program) + " is not installed (scripts/install-deps.sh installs it)";
    }
  }
  glob_t audit{};
  const bool audited = glob("/usr/lib/*/samba/vfs/full_audit.so", 0, nullptr, &audit) == 0;
  globfree(&audit);
  if (!audited) return "smbd's full_audit module is not installed (package samba-vfs-modules)";
  return "";
}

// A program run in a process group of its own (as a command typed at a shell), standard
// input from /dev/null, its output going to files; killed with its group if the test
// ends before it does.
class Command {
 public:
  Command(const std::vector<std::string>& words, const std::vector<std::string>& environment,
          const std::string& output, const std::string& errors = "") {
    std::vector<std::string> text = words;
    std::vector<char*> argv;
    for (std::string& arg : text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setpgid(0, 0);
      const int input = open("/dev/null", O_RDONLY);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      const int err =
          errors.empty() ? out : open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (input < 0 || out < 0 || err < 0) _exit(126);
      dup2(input, 0);
      dup2(out, 1);
      dup2(err, 2);
      for (const std::string& entry : environment) {
        const auto equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~Command() {
    if (!reaped_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  bool running() { return !(reaped_ || (reaped_ = waitpid(pid_, &status_, WNOHANG) == pid_)); }
  // The exit status, or -1 when it did not end within the time.
  int wait(double seconds) {
    waitFor([&] { return !running(); }, seconds);
    if (!reaped_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  // What Ctrl-C does at a terminal: SIGINT to the whole foreground process group.
  void interrupt() { signal(SIGINT); }
  void signal(int sig) { kill(-pid_, sig); }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// A run of the lab script on the lab folder, its output going to the log.
class LabCommand : public Command {
 public:
  LabCommand(const std::string& labDir, const std::vector<std::string>& args,
             const std::string& log, std::vector<std::string> environment = {})
      : Command(words(args), withLab(std::move(environment), labDir), log) {}

 private:
  static std::vector<std::string> words(const std::vector<std::string>& args) {
    std::vector<std::string> text = {"/bin/bash", kLab};
    text.insert(text.end(), args.begin(), args.end());
    return text;
  }
  static std::vector<std::string> withLab(std::vector<std::string> environment,
                                          const std::string& labDir) {
    environment.push_back("TAV49_LAB=" + labDir);
    return environment;
  }
};

// Mount points in a folder, from the mount table.
std::vector<std::string> mountsUnder(const std::string& dir) {
  std::vector<std::string> found;
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; ++i) {
    }
    if (field.compare(0, dir.size() + 1, dir + "/") == 0) found.push_back(field);
  }
  return found;
}

// Processes whose command line names the folder: every daemon of a lab does (its
// configuration or its mount point is in the lab folder).
std::vector<std::string> processesNaming(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& entry : listDirectory("/proc")) {
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::to_string(getpid()) == entry) continue;
    std::string cmdline = readFile("/proc/" + entry + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(dir + "/") != std::string::npos) found.push_back(entry + " " + cmdline);
  }
  return found;
}

std::vector<std::string> namespacesWithPrefix(const std::string& prefix) {
  std::vector<std::string> found;
  if (prefix.empty()) return found;
  for (const std::string& name : listDirectory("/run/netns")) {
    if (name.compare(0, prefix.size() + 1, prefix + "-") == 0) found.push_back(name);
  }
  return found;
}

// A lab folder of the test's own: made empty, taken down and checked clean at the end.
class Lab {
 public:
  Lab() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tav49-lab-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~Lab() { down(); }
  Lab(const Lab&) = delete;
  Lab& operator=(const Lab&) = delete;

  const std::string& dir() const { return dir_; }
  // The server's own folder behind both shares, as the servers name it in their logs.
  std::string exportDir() const { return std::filesystem::canonical(dir_).string() + "/export"; }
  std::string log() const { return logs_.path() + "/lab.log"; }
  std::string logText() const { return readFile(log()); }
  // The lab's daemons' own logs, for failure messages.
  std::string daemonLogs() const {
    std::string text;
    for (const std::string& name : listDirectory(dir_ + "/log")) {
      const std::string bytes = readFile(dir_ + "/log/" + name);
      if (!bytes.empty()) text += "== " + name + "\n" + bytes;
    }
    return text;
  }

  // Runs a lab command to its end, with KEY=VALUE entries added to its environment; its
  // exit status.
  int run(const std::vector<std::string>& args, double seconds = kBound,
          const std::vector<std::string>& environment = {}) {
    if (args.at(0) == "up" || prefix_.empty()) rememberPrefix();
    LabCommand command(dir_, args, log(), environment);
    const int status = command.wait(seconds);
    rememberPrefix();
    return status;
  }
  void rememberPrefix() {
    const std::string text = readFile(dir_ + "/prefix");
    if (!text.empty()) prefix_ = text.substr(0, text.find('\n'));
  }
  const std::string& prefix() const { return prefix_; }

  // Takes the lab down if it is up; the folder is gone afterwards either way.
  void down() {
    if (exists(dir_ + "/prefix")) run({"down"});
    if (exists(dir_) && mountsUnder(dir_).empty()) std::filesystem::remove_all(dir_);
  }

  // What the lab left behind: namespaces, mounts, processes, the folder. Empty when clean.
  std::string leftovers() const {
    std::string found;
    for (const std::string& name : namespacesWithPrefix(prefix_))
      found += "namespace " + name + "\n";
    for (const std::string& mount : mountsUnder(dir_)) found += "mount " + mount + "\n";
    for (const std::string& process : processesNaming(dir_)) found += "process " + process + "\n";
    if (exists(dir_)) found += "folder " + dir_ + "\n";
    return found;
  }

  std::unique_ptr<TerminalSession> startTav49(const std::string& workstation, bool smb,
                                              const std::string& name) {
    std::vector<std::string> args = {"run"};
    if (smb) args.push_back("--smb");
    args.insert(args.end(), {workstation, TAV49_BINARY, name});
    return std::make_unique<TerminalSession>(
        SessionOptions{.args = args, .environment = {"TAV49_LAB=" + dir_}, .program = kLab});
  }

 private:
  std::string dir_;
  std::string prefix_;
  TemporaryDirectory logs_;
};

struct Mount {
  std::string name;
  bool smb;
};

void PrintTo(const Mount& mount, std::ostream* out) {
  *out << mount.name;
}

const std::vector<std::string> kWorkstations = {"ws1", "ws2", "ws3"};
const std::vector<std::string> kNames = {"WS1", "WS2", "WS3"};

class FleetLab : public ::testing::TestWithParam<Mount> {
 protected:
  void SetUp() override {
    const std::string missing = missingPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << "no lab on this machine: " << missing;
    lab_ = std::make_unique<Lab>();
    ASSERT_EQ(lab_->run({"up", "3"}, kBound, upEnvironment_), 0) << lab_->logText();
  }

  void TearDown() override {
    if (!lab_) return;
    // The lab goes first: its mounts' daemons end, so a tav49 waiting on a dead link gets
    // an error instead of waiting for ever.
    lab_->down();
    workstations_.clear();
    EXPECT_EQ(lab_->leftovers(), "") << lab_->logText();
  }

  void startWorkstations() {
    for (std::size_t i = 0; i < kWorkstations.size(); ++i) {
      workstations_.push_back(lab_->startTav49(kWorkstations[i], GetParam().smb, kNames[i]));
    }
  }

  // Reads every workstation's output (a terminal nobody reads would stop its program)
  // until the condition holds or the time is up.
  bool watch(const std::function<bool()>& condition, double seconds) {
    return waitFor(
        [&] {
          for (auto& workstation : workstations_) {
            if (workstation->running()) workstation->waitUntil([] { return true; }, 0);
          }
          return condition();
        },
        seconds);
  }

  bool allCountAtLeast(int passes) {
    for (const auto& workstation : workstations_) {
      if (runCounterShown(*workstation) < passes) return false;
    }
    return true;
  }

  std::string screens() const {
    std::string text;
    for (std::size_t i = 0; i < workstations_.size(); ++i) {
      text += kWorkstations[i] + ":\n" + workstations_[i]->screenText() + "\n";
    }
    return text + lab_->logText() + lab_->daemonLogs();
  }

  // Q on every running workstation: each ends at the end of its pass with status 0.
  void quitAll() {
    for (std::size_t i = 0; i < workstations_.size(); ++i) {
      if (workstations_[i]->running()) workstations_[i]->type("q");
    }
    for (std::size_t i = 0; i < workstations_.size(); ++i) {
      SCOPED_TRACE(kWorkstations[i]);
      TerminalSession& workstation = *workstations_[i];
      const ExitStatus status = workstation.waitForExit(kBound);
      ASSERT_TRUE(status.exited) << screens();
      EXPECT_EQ(status.code, 0);
      EXPECT_EQ(workstation.text(2, 17, 41), "Thank you for using Tav49");
    }
  }

  // KEY=VALUE entries for the lab's "up" (TAV49_LAB_TIMEOUT).
  std::vector<std::string> upEnvironment_;
  std::unique_ptr<Lab> lab_;
  std::vector<std::unique_ptr<TerminalSession>> workstations_;
};

// Three workstations, the third behind 10 ms of delay each way: it makes far fewer passes
// in the same time, and the other two are not slowed by it.
TEST_P(FleetLab, DelayedWorkstationMakesFarFewerPasses) {
  ASSERT_EQ(lab_->run({"delay", "ws3", "10", "0"}), 0) << lab_->logText();
  startWorkstations();
  ASSERT_TRUE(watch([&] { return allCountAtLeast(1); }, kBound)) << screens();

  // Passes per second over a fixed window, counted on each panel.
  constexpr double kWindow = 8;
  std::vector<long> before;
  for (const auto& workstation : workstations_) before.push_back(runCounterShown(*workstation));
  const double start = now();
  watch([] { return false; }, kWindow);
  const double elapsed = now() - start;
  std::vector<double> rates;
  for (std::size_t i = 0; i < workstations_.size(); ++i) {
    rates.push_back((runCounterShown(*workstations_[i]) - before[i]) / elapsed);
    printf("lab figure: %s %s%s: %.1f passes/s\n", GetParam().name.c_str(),
           kWorkstations[i].c_str(), i == 2 ? " (10 ms delay each way)" : "", rates[i]);
    RecordProperty(kWorkstations[i] + "_passes_per_second", std::to_string(rates[i]));
  }

  EXPECT_GT(rates[0], 0) << screens();
  EXPECT_GT(rates[1], 0) << screens();
  EXPECT_LT(rates[2] * 4, std::min(rates[0], rates[1])) << screens();
  quitAll();
}

// One workstation's link is cut for good: its run ends through the trap screen with
// status 1 within the mount's timeout (3 s without an answer), while the others go on.
TEST_P(FleetLab, CutLinkEndsThatRunThroughTheTrapAndTheOthersGoOn) {
  startWorkstations();
  ASSERT_TRUE(watch([&] { return allCountAtLeast(3); }, kBound)) << screens();

  ASSERT_EQ(lab_->run({"cut", "ws3"}), 0) << lab_->logText();
  const double cut = now();
  const long othersAtCut = runCounterShown(*workstations_[0]) + runCounterShown(*workstations_[1]);
  TerminalSession& isolated = *workstations_[2];
  ASSERT_TRUE(watch([&] { return !isolated.running(); }, kBound)) << screens();
  const double toTrap = now() - cut;
  printf("lab figure: %s: the cut workstation's trap %.1f s after the cut\n",
         GetParam().name.c_str(), toTrap);
  RecordProperty("seconds_to_trap", std::to_string(toTrap));

  const ExitStatus status = isolated.waitForExit(1);
  ASSERT_TRUE(status.exited) << screens();
  EXPECT_EQ(status.code, 1);
  EXPECT_EQ(isolated.text(1, 24, 42), "I have a problem !!") << screens();
  EXPECT_EQ(isolated.text(4, 1, 51), "Tav49 is trying to create a subdirectory called WS3");

  const long othersAfterTrap =
      runCounterShown(*workstations_[0]) + runCounterShown(*workstations_[1]);
  EXPECT_GT(othersAfterTrap, othersAtCut) << screens();
  EXPECT_TRUE(watch(
      [&] {
        return runCounterShown(*workstations_[0]) + runCounterShown(*workstations_[1]) >=
               othersAfterTrap + 4;
      },
      kBound))
      << screens();
  workstations_.pop_back();
  quitAll();

  // lab/lab status says which mount died. smbnetfs lives on and answers with errors; sshfs
  // ends when ssh gives up on the server.
  if (!GetParam().smb) {
    ASSERT_EQ(lab_->run({"status"}), 0) << lab_->logText();
    EXPECT_TRUE(lab_->logText().find("ws3 sshfs: DEAD: sshfs ended") != std::string::npos)
        << lab_->logText();
    EXPECT_TRUE(lab_->logText().find("ws1 sshfs: mounted") != std::string::npos) << lab_->logText();
  }
}

const auto kMounts = ::testing::Values(Mount{"sshfs", false}, Mount{"smb", true});

std::string mountName(const ::testing::TestParamInfo<Mount>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Mounts, FleetLab, kMounts, mountName);

// --- A fleet with run records: workstations started together without a terminal, as an
// orchestrator starts them, their records read by the real tav49-report.

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

Output runReport(const std::vector<std::string>& args) {
  TemporaryDirectory files;
  std::vector<std::string> words = {TAV49_REPORT_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  Output output;
  {
    Command report(words, {}, files.path() + "/out", files.path() + "/err");
    output.status = report.wait(kBound);
  }
  output.out = readFile(files.path() + "/out");
  output.err = readFile(files.path() + "/err");
  return output;
}

// A row of tav49-report's table.
struct TableRow {
  std::string name;
  long long passes = -1;
  double perSecond = -1;
  double p50Ms = -1;
  std::string ending;
};

// The table's rows in its order: the runs worst first, then the fleet.
std::vector<TableRow> tableRows(const std::string& table) {
  std::vector<TableRow> rows;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    if (line.empty()) break;  // the incidents follow
    if (line[0] == '-') continue;
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    // "fleet (3)" is two words where a workstation's name is one.
    const std::size_t shift = words.size() > 1 && words[1].front() == '(' ? 1 : 0;
    if (words.size() < 15 + shift) {
      ADD_FAILURE() << "a short row: " << line;
      continue;
    }
    TableRow row;
    row.name = shift ? words[0] + " " + words[1] : words[0];
    row.passes = atoll(words[5 + shift].c_str());
    row.perSecond = atof(words[6 + shift].c_str());
    row.p50Ms = atof(words[8 + shift].c_str());
    for (std::size_t i = 14 + shift; i < words.size(); ++i) {
      row.ending += (row.ending.empty() ? "" : " ") + words[i];
    }
    rows.push_back(row);
  }
  return rows;
}

// The width and height in a PNG's IHDR chunk; 0 x 0 when the bytes are not a PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  const auto number = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  return {number(16), number(20)};
}

// How many passes the server saw of each of a workstation's 15 test files, from the
// server's own logs (lab/lab makes them): over sshfs, the closes that sftp-server logged
// after 168 bytes had been written to the file, one a pass; over SMB, the writes that
// smbd's full_audit logged from the workstation's address, 12 a pass.
std::vector<long long> serverPasses(const Lab& lab, bool smb, std::size_t workstation) {
  const std::string log = readFile(lab.dir() + (smb ? "/log/smbd.log" : "/log/sftp-server.log"));
  std::map<std::string, long long> counts;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with('\r')) line.pop_back();  // sftp-server ends its lines with \r\n
    ++counts[line];
  }
  const std::string name = kNames[workstation];
  const std::string folder = lab.exportDir() + "/tav49/" + name + "/";
  const std::string address = "10.249.0." + std::to_string(11 + workstation);
  std::vector<long long> passes;
  for (int k = 1; k <= 15; ++k) {
    const std::string file = folder + name + std::to_string(k);
    if (smb) {
      const long long writes =
          counts[address + "|pwrite_send|ok|" + file] + counts[address + "|pwrite|ok|" + file];
      passes.push_back(writes % 12 == 0 ? writes / 12 : -writes);  // negative: not whole passes
    } else {
      passes.push_back(counts["close \"" + file + "\" bytes read 0 written 168"]);
    }
  }
  return passes;
}

class FleetRecords : public FleetLab {
 protected:
  // tav49 on workstation i as an orchestrator over ssh starts it: standard input and
  // output /dev/null (no terminal), in the folder tav49 of the share, with the options;
  // its standard error goes to errorsOf(i).
  void startHeadless(std::size_t i, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"run"};
    if (GetParam().smb) args.push_back("--smb");
    args.insert(args.end(), {kWorkstations[i], "/bin/sh", "-c",
                             "cd tav49 && exec \"$@\" >/dev/null", "sh", TAV49_BINARY});
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(kNames[i]);
    runs_.push_back(std::make_unique<LabCommand>(lab_->dir(), args, errorsOf(i)));
  }
  std::string errorsOf(std::size_t i) const { return files_.path() + "/" + kNames[i] + ".err"; }

  // "--start-at @SECONDS" a little ahead, for every workstation alike.
  static std::vector<std::string> startTogether(time_t at) {
    // Appended rather than "@" + text: GCC 12 at -O3 takes the inserting operator+ for an
    // overlapping copy (a false -Werror=restrict).
    return {"--start-at", std::string("@").append(std::to_string(at))};
  }

  TemporaryDirectory files_;
  std::vector<std::unique_ptr<LabCommand>> runs_;
};

constexpr int kRunSeconds = 8;

// Three workstations for a fixed time, the third behind a delay: the report ranks it
// worst, its p50 several times the others', the fleet's passes are the sum of theirs, and
// every record counts the passes the server saw.
TEST_P(FleetRecords, ReportRanksTheDelayedOneWorstAndTheServerSawEveryPass) {
  const bool smb = GetParam().smb;
  // A pass is about 25 round trips over sshfs and about 340 over SMB: 1 ms each way slows
  // SMB about as much as 10 ms slows sshfs.
  const int delayMs = smb ? 1 : 10;
  ASSERT_EQ(lab_->run({"delay", "ws3", std::to_string(delayMs), "0"}), 0) << lab_->logText();
  const std::string share = lab_->exportDir() + "/tav49";
  std::filesystem::create_directories(share + "/records");
  // smbnetfs cannot open a file for appending (the open fails with EIO), so over SMB
  // each workstation keeps its record on its own disk; over sshfs it is on the share.
  const std::string records = smb ? files_.path() + "/records" : share + "/records";
  std::filesystem::create_directories(records);
  const time_t startAt = time(nullptr) + 2;
  for (std::size_t i = 0; i < kWorkstations.size(); ++i) {
    std::vector<std::string> options = startTogether(startAt);
    const std::string record = kNames[i] + ".jsonl";
    options.insert(options.end(), {"--duration", std::to_string(kRunSeconds), "--log",
                                   smb ? records + "/" + record : "records/" + record});
    startHeadless(i, options);
  }
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(runs_[i]->wait(2 + kRunSeconds + kBound), 0)
        << readFile(errorsOf(i)) << lab_->daemonLogs();
  }

  std::map<std::string, long long> passes;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    const Record record = readRecord(records + "/" + kNames[i] + ".jsonl");
    expectOneRun(record, kNames[i]);
    if (record.lines.empty()) continue;
    // Started together: every first pass began in the second asked for.
    const double began = secondsOf(textField(record.lines.front(), "time"));
    EXPECT_GE(began, static_cast<double>(startAt));
    EXPECT_LT(began, static_cast<double>(startAt) + 1);
    const std::string& end = record.lines.back();
    EXPECT_EQ(textField(end, "ending"), "duration") << end;
    passes[kNames[i]] = numberField(end, "passes_completed");
    EXPECT_EQ(intervalPasses(record), passes[kNames[i]]);
    EXPECT_GT(passes[kNames[i]], 0);
    EXPECT_EQ(serverPasses(*lab_, smb, i), std::vector<long long>(15, passes[kNames[i]]));
  }

  const Output report = runReport({"--wide", records});
  ASSERT_EQ(report.status, 0) << report.err;
  const std::vector<TableRow> rows = tableRows(report.out);
  ASSERT_EQ(rows.size(), 4u) << report.out;
  EXPECT_EQ(rows[0].name, "WS3") << "the delayed one is worst:\n" << report.out;
  EXPECT_GT(rows[0].p50Ms, 4 * std::max(rows[1].p50Ms, rows[2].p50Ms)) << report.out;
  long long sum = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rows[k].passes, passes[rows[k].name]) << report.out;
    EXPECT_EQ(rows[k].ending, "time") << report.out;
    sum += rows[k].passes;
    const std::string delay =
        rows[k].name == "WS3" ? " (" + std::to_string(delayMs) + " ms each way)" : "";
    printf("lab figure: %s %s%s: %.1f passes/s, p50 %.1f ms\n", GetParam().name.c_str(),
           rows[k].name.c_str(), delay.c_str(), rows[k].perSecond, rows[k].p50Ms);
    RecordProperty(rows[k].name + "_passes_per_second", std::to_string(rows[k].perSecond));
    RecordProperty(rows[k].name + "_p50_ms", std::to_string(rows[k].p50Ms));
  }
  EXPECT_EQ(rows[3].name, "fleet (3)");
  EXPECT_EQ(rows[3].passes, sum) << report.out;

  // The story in words: the delayed one is told as slow, the others not.
  const Output story = runReport({records});
  ASSERT_EQ(story.status, 0) << story.err;
  std::vector<std::string> slow;
  std::istringstream lines(story.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("  slow: ") != std::string::npos) slow.push_back(line.substr(0, 3));
  }
  EXPECT_EQ(slow, std::vector<std::string>{"WS3"}) << story.out;

  // A plot of the run, drawn by gnuplot.
  if (!onPath("gnuplot")) {
    printf("no plot: gnuplot is not installed (Debian package gnuplot-nox)\n");
    return;
  }
  const std::string png = files_.path() + "/fleet.png";
  const Output plot = runReport({"--plot", png, records});
  EXPECT_EQ(plot.status, 0) << plot.err;
  EXPECT_EQ(pngSize(readFile(png)), std::make_pair(1600u, 1200u));
}

INSTANTIATE_TEST_SUITE_P(Mounts, FleetRecords, kMounts, mountName);

// Long enough a mount timeout for the live view to call a silent run stalled (after 5 s)
// before the mount gives up on it.
constexpr int kCutTimeout = 12;

class FleetRecordsCut : public FleetRecords {
 protected:
  FleetRecordsCut() { upEnvironment_ = {"TAV49_LAB_TIMEOUT=" + std::to_string(kCutTimeout)}; }
};

// The row of a workstation in the live view; empty while it is not shown.
std::string liveRow(const TerminalSession& live, const std::string& name) {
  for (int row = 7; row <= 23; ++row) {
    if (live.text(row, 1, 12).rfind(name + " ", 0) == 0) return live.text(row);
  }
  return "";
}

int liveRowNumber(const TerminalSession& live, const std::string& name) {
  for (int row = 7; row <= 23; ++row) {
    if (live.text(row, 1, 12).rfind(name + " ", 0) == 0) return row;
  }
  return 0;
}

bool shows(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One workstation's link is cut for good: the live view shows it stalled while it hangs,
// its run ends through the trap screen (status 1) when the mount gives up, its record's
// end line says so and why, and the others go on until they are stopped.
TEST_P(FleetRecordsCut, CutOneTrapsItsRecordSaysWhyAndTheLiveViewShowsTheStall) {
  std::filesystem::create_directories(lab_->exportDir() + "/tav49");
  // On the workstations' own disks: a record behind the cut link could not take the end
  // line.
  const std::string records = files_.path() + "/records";
  std::filesystem::create_directories(records);
  const time_t startAt = time(nullptr) + 2;
  for (std::size_t i = 0; i < kWorkstations.size(); ++i) {
    std::vector<std::string> options = startTogether(startAt);
    options.insert(options.end(), {"--log", records + "/" + kNames[i] + ".jsonl"});
    startHeadless(i, options);
  }
  TerminalSession live({.args = {"--live", records}, .program = TAV49_REPORT_BINARY});
  const auto intervals = [&](std::size_t i) {
    return linesOfType(readRecord(records + "/" + kNames[i] + ".jsonl"), "interval").size();
  };
  ASSERT_TRUE(live.waitUntil(
      [&] {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
          if (intervals(i) < 2 || !shows(liveRow(live, kNames[i]), "running")) return false;
        }
        return true;
      },
      2 + kBound))
      << live.screenText() << lab_->daemonLogs();

  ASSERT_EQ(lab_->run({"cut", "ws3"}), 0) << lab_->logText();
  const double cut = now();
  LabCommand& isolated = *runs_[2];
  // While it waits on its mount: stalled in red, the others running.
  live.waitUntil([&] { return !isolated.running() || shows(liveRow(live, "WS3"), "STALLED"); },
                 kCutTimeout + kBound);
  EXPECT_TRUE(isolated.running()) << "ended before the live view showed it stalled";
  EXPECT_TRUE(shows(liveRow(live, "WS3"), "STALLED")) << live.screenText();
  printf("lab figure: %s: the live view shows the cut workstation stalled %.1f s after the cut\n",
         GetParam().name.c_str(), now() - cut);
  EXPECT_EQ(liveRowNumber(live, "WS3"), 7) << "the stalled one first:\n" << live.screenText();
  EXPECT_EQ(live.cell(7, 1).foreground, 12);  // light red
  EXPECT_TRUE(shows(liveRow(live, "WS1"), "running")) << live.screenText();
  EXPECT_TRUE(shows(liveRow(live, "WS2"), "running")) << live.screenText();

  // The mount gives up after its timeout, at times after a second one (smbnetfs connects
  // anew; sshfs was once seen at 24.4 s, and smbnetfs at 29 s, on a busy machine): the trap
  // screen, status 1. The wait's bound is the check that the timeout, not TCP's backoff of
  // minutes, ends the run; the figure printed below is the measurement.
  ASSERT_TRUE(live.waitUntil([&] { return !isolated.running(); }, 2 * kCutTimeout + kBound))
      << live.screenText();
  const double toTrap = now() - cut;
  printf("lab figure: %s: the cut workstation's trap %.1f s after the cut (mount timeout %d s)\n",
         GetParam().name.c_str(), toTrap, kCutTimeout);
  RecordProperty("seconds_to_trap", std::to_string(toTrap));
  EXPECT_EQ(isolated.wait(0), 1);
  EXPECT_GE(toTrap, kCutTimeout - 1);

  const Record record = readRecord(records + "/WS3.jsonl");
  expectOneRun(record, "WS3");
  const std::string& end = record.lines.back();
  EXPECT_EQ(textField(end, "ending"), "trap") << end;
  EXPECT_EQ(numberField(end, "status"), 1) << end;
  EXPECT_EQ(numberField(end, "passes_completed"), intervalPasses(record)) << end;
  const std::string cause = textField(end, "cause");
  EXPECT_TRUE(cause.starts_with("error ")) << end;
  EXPECT_EQ(readFile(errorsOf(2)), "Tav49: " + cause + "\n");
  EXPECT_TRUE(live.waitUntil([&] { return shows(liveRow(live, "WS3"), "ended: trap"); }, 5))
      << live.screenText();

  // The others go on after the trap, each second in its interval line, until an
  // orchestrator's stop ends them.
  const double trapTime = secondsOf(textField(end, "time"));
  const auto lastIntervalStart = [&](std::size_t i) {
    const auto lines = linesOfType(readRecord(records + "/" + kNames[i] + ".jsonl"), "interval");
    return lines.empty() ? 0 : secondsOf(textField(lines.back(), "start"));
  };
  EXPECT_TRUE(live.waitUntil(
      [&] { return lastIntervalStart(0) > trapTime + 2 && lastIntervalStart(1) > trapTime + 2; },
      kBound));
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_TRUE(runs_[i]->running()) << readFile(errorsOf(i));
    runs_[i]->signal(SIGTERM);
    EXPECT_EQ(runs_[i]->wait(kBound), 128 + SIGTERM);
    const Record other = readRecord(records + "/" + kNames[i] + ".jsonl");
    expectOneRun(other, kNames[i]);
    EXPECT_EQ(textField(other.lines.back(), "cause"), "SIGTERM");
  }
  live.type("q");
  EXPECT_EQ(live.waitForExit(5).code, 0);

  // The table: every run as its end line tells it, the passes included.
  const Output report = runReport({"--wide", records});
  const std::vector<TableRow> rows = tableRows(report.out);
  ASSERT_EQ(rows.size(), 4u) << report.out << report.err;
  long long sum = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string last = readRecord(records + "/" + rows[k].name + ".jsonl").lines.back();
    EXPECT_EQ(rows[k].passes, numberField(last, "passes_completed")) << report.out;
    EXPECT_EQ(rows[k].ending, rows[k].name == "WS3" ? "trap: " + cause : "signal SIGTERM")
        << report.out;
    sum += rows[k].passes;
  }
  EXPECT_EQ(rows[3].passes, sum) << report.out;
}

INSTANTIATE_TEST_SUITE_P(Mounts, FleetRecordsCut, kMounts, mountName);

// A working workstation's link is delayed and healed while it runs: the run goes on to its
// end, every second has passes (the link is never dark) and no pass is longer than a
// second, the heal's included; its mount is alive afterwards. Over sshfs, where a pass
// takes about 25 round trips (over SMB, 340 of them make a delayed pass long by itself).
class LabHeal : public FleetRecords {};

TEST_P(LabHeal, DelayAndHealLeaveNoDarkGapAndNoLongPass) {
  std::filesystem::create_directories(lab_->exportDir() + "/tav49");
  const std::string record = files_.path() + "/WS1.jsonl";
  constexpr int kSeconds = 14;
  startHeadless(0, {"--duration", std::to_string(kSeconds), "--log", record});
  const auto intervals = [&] { return linesOfType(readRecord(record), "interval").size(); };
  ASSERT_TRUE(waitFor([&] { return intervals() >= 2; }, kBound)) << readFile(errorsOf(0));
  ASSERT_EQ(lab_->run({"delay", "ws1", "2", "1"}), 0) << lab_->logText();
  const std::size_t delayed = intervals();
  ASSERT_TRUE(waitFor([&] { return intervals() >= delayed + 3; }, kBound));
  const double healStart = now();
  ASSERT_EQ(lab_->run({"heal", "ws1"}), 0) << lab_->logText();
  printf("lab figure: lab/lab heal took %.1f s\n", now() - healStart);
  EXPECT_EQ(runs_[0]->wait(kSeconds + kBound), 0) << readFile(errorsOf(0));

  const Record run = readRecord(record);
  expectOneRun(run, "WS1");
  EXPECT_EQ(textField(run.lines.back(), "ending"), "duration") << run.lines.back();
  double previous = 0;
  long long longest = 0;
  for (const std::string& line : linesOfType(run, "interval")) {
    const double start = secondsOf(textField(line, "start"));
    if (previous > 0) {
      EXPECT_EQ(start - previous, 1.0) << "a second without a pass: " << line;
    }
    previous = start;
    longest = std::max(longest, numberField(line, "max"));  // pass_us's, the one "max"
  }
  printf("lab figure: sshfs, delay 2+-1 ms each way then healed: longest pass %.0f ms\n",
         longest / 1000.0);
  EXPECT_LT(longest, 1'000'000);
  ASSERT_EQ(lab_->run({"status"}), 0) << lab_->logText();
  EXPECT_TRUE(lab_->logText().find("ws1 sshfs: mounted") != std::string::npos) << lab_->logText();
}

INSTANTIATE_TEST_SUITE_P(Mounts, LabHeal, ::testing::Values(Mount{"sshfs", false}), mountName);

// --- The README's fleet recipe, as written, on forty workstations (more than pdsh's
// default fanout of 32), each an ssh server of its own.

constexpr int kFleetSize = 40;
// The README's fleet starts a minute ahead; here the workstations are near and the run
// short: this much ahead (forty ssh connections at once took about 7 s on a busy
// machine), and for this long.
constexpr int kFleetLead = 15;
constexpr int kFleetSeconds = 4;

// A command of the README's fleet section: the indented line that begins with `start` and
// the lines its backslashes continue, the indent taken off.
std::string readmeCommand(const std::string& start) {
  std::istringstream lines(readFile(TAV49_SOURCE_DIR "/README.md"));
  std::string command;
  for (std::string line; std::getline(lines, line);) {
    if (command.empty() && !line.starts_with("    " + start)) continue;
    command += line.substr(line.find_first_not_of(' ')) + "\n";
    if (!line.ends_with("\\")) break;
  }
  return command;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) return "";
  return text.replace(at, from.size(), to);
}

// The lines of a record's latest run: from its last start line on.
std::vector<std::string> latestRun(const Record& record) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < record.lines.size(); ++i) {
    if (textField(record.lines[i], "type") == "start") first = i;
  }
  return {record.lines.begin() + static_cast<std::ptrdiff_t>(first), record.lines.end()};
}

class ReadmeFleet : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = missingPrerequisite();
    for (const char* program : {"pdsh", "clush"}) {
      if (missing.empty() && !onPath(program)) missing = std::string(program) + " is not installed";
    }
    if (!missing.empty()) GTEST_SKIP() << "no lab on this machine: " << missing;
    lab_ = std::make_unique<Lab>();
    const std::string binaries = std::filesystem::path(TAV49_BINARY).parent_path().string();
    const double start = now();
    ASSERT_EQ(
        lab_->run({"up", std::to_string(kFleetSize)}, 6 * kBound, {"TAV49_LAB_BIN=" + binaries}), 0)
        << lab_->logText();
    printf("lab figure: lab/lab up %d took %.1f s\n", kFleetSize, now() - start);
  }
  void TearDown() override {
    if (!lab_) return;
    lab_->down();
    EXPECT_EQ(lab_->leftovers(), "") << lab_->logText();
  }

  // Runs a command line on the control side with bash; its status, its output in `out`.
  int control(const std::string& script, double seconds, std::string& out) {
    TemporaryDirectory files;
    int status;
    {
      LabCommand command(lab_->dir(), {"ctl", "/bin/bash", "-c", script}, files.path() + "/out");
      status = command.wait(seconds);
    }
    out = readFile(files.path() + "/out");
    return status;
  }

  std::unique_ptr<Lab> lab_;
};

// The README's pdsh command (-R ssh, a fanout over the fleet) and then its clush command
// (-S), each for a fixed time: every workstation makes its first pass in the same second or
// two and leaves a whole record; the one whose test directory is in the way fails, and its
// cause comes back through pdsh and clush, whose status says so, and through its record.
// The second run needs no clean-up (the first removed its test directories), and the
// report counts each workstation's latest run.
TEST_F(ReadmeFleet, PdshAndClushStartTheFleetTogetherAndCarryAFailure) {
  const std::string share = lab_->exportDir() + "/loadtest";
  const std::string records = share + "/records";
  std::filesystem::create_directories(records);
  std::filesystem::create_directories(share + "/ws7");
  std::ofstream(share + "/ws7/notes") << "kept\n";  // ws7's test directory is in the way

  std::string out;
  double start = now();
  ASSERT_EQ(control("ssh ws1 true", kBound, out), 0) << out;
  printf("lab figure: one ssh connection from the control side: %.2f s\n", now() - start);
  start = now();
  ASSERT_EQ(control("pdsh -R ssh -f 64 -w 'ws[1-40]' true", kBound, out), 0) << out;
  printf("lab figure: pdsh -f 64 connecting to %d workstations at once: %.2f s\n", kFleetSize,
         now() - start);

  int round = 0;
  for (const std::string& tool : {std::string("pdsh -R ssh"), std::string("clush -S")}) {
    SCOPED_TRACE(tool);
    ++round;
    const std::string written = readmeCommand(tool + " ");
    ASSERT_FALSE(written.empty()) << "README.md has no command that begins with " << tool;
    const std::string command =
        replaced(written, "--duration 15m", "--duration " + std::to_string(kFleetSeconds));
    ASSERT_FALSE(command.empty()) << "its command has no --duration 15m: " << written;
    const time_t at = time(nullptr) + kFleetLead;
    const int status = control("at=" + std::to_string(at) + "\n" + command,
                               kFleetLead + kFleetSeconds + kBound, out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("ws7: Tav49: error 17: File exists (make directory ws7)\n"),
              std::string::npos)
        << out;

    double earliest = 1e18, latest = 0;
    for (int k = 1; k <= kFleetSize; ++k) {
      const std::string name = "ws" + std::to_string(k);
      SCOPED_TRACE(name);
      const Record record = readRecord(records + "/" + name + ".jsonl");
      ASSERT_EQ(linesOfType(record, "start").size(), static_cast<std::size_t>(round));
      const std::vector<std::string> run = latestRun(record);
      ASSERT_GE(run.size(), 2u);
      const std::string& end = run.back();
      ASSERT_EQ(textField(end, "type"), "end") << end;
      if (k == 7) {
        EXPECT_EQ(textField(end, "ending"), "trap") << end;
        EXPECT_EQ(textField(end, "cause"), "error 17: File exists (make directory ws7)");
        continue;
      }
      EXPECT_EQ(textField(end, "ending"), "duration") << end;
      long long passes = 0;
      for (const std::string& line : run) {
        if (textField(line, "type") == "interval") passes += numberField(line, "passes");
      }
      EXPECT_EQ(passes, numberField(end, "passes_completed"));
      const double began = secondsOf(textField(run.front(), "time"));
      earliest = std::min(earliest, began);
      latest = std::max(latest, began);
      EXPECT_FALSE(exists(share + "/" + name)) << "a timed run removes its test directory";
    }
    printf(
        "lab figure: %s: first passes of %d workstations from %+.2f s to %+.2f s of the "
        "start time\n",
        tool.c_str(), kFleetSize - 1, earliest - at, latest - at);
    EXPECT_GE(earliest, static_cast<double>(at));
    EXPECT_LT(latest, static_cast<double>(at) + 2) << "not started within two seconds";

    const Output report = runReport({"--wide", "--expect", "ws[1-40]", records});
    EXPECT_EQ(report.status, 3) << report.out << report.err;
    const std::vector<TableRow> rows = tableRows(report.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFleetSize + 1)) << report.out;
    EXPECT_EQ(rows.front().name, "ws7") << report.out;
    EXPECT_EQ(rows.back().name, "fleet (40)") << report.out;
    if (round == 2) {
      EXPECT_NE(report.err.find("earlier runs left out"), std::string::npos) << report.err;
    }
  }
  EXPECT_NE(readFile(TAV49_SOURCE_DIR "/README.md").find("tav49-report --expect 'ws[1-40]'"),
            std::string::npos);
}

// The lab itself: it leaves nothing behind, whether taken down, interrupted while it
// comes up, or failing at a step; and it never takes over a folder in use.
class LabCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missingPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << "no lab on this machine: " << missing;
  }
};

TEST_F(LabCleanup, DownLeavesNothingAndABusyFolderIsRefused) {
  Lab lab;
  ASSERT_EQ(lab.run({"up", "2"}), 0) << lab.logText();
  EXPECT_EQ(namespacesWithPrefix(lab.prefix()).size(), 5u) << lab.logText();
  EXPECT_EQ(mountsUnder(lab.dir()).size(), 4u);

  EXPECT_EQ(lab.run({"up", "1"}), 1);
  EXPECT_NE(lab.logText().find("is in use"), std::string::npos) << lab.logText();
  EXPECT_EQ(namespacesWithPrefix(lab.prefix()).size(), 5u) << lab.logText();

  ASSERT_EQ(lab.run({"delay", "ws2", "5", "1"}), 0) << lab.logText();
  ASSERT_EQ(lab.run({"loss", "ws1", "10"}), 0) << lab.logText();
  EXPECT_EQ(lab.run({"down"}), 0) << lab.logText();
  EXPECT_EQ(lab.leftovers(), "") << lab.logText();
}

// Ctrl-C at different moments of the lab coming up.
TEST_F(LabCleanup, InterruptedUpLeavesNothing) {
  for (const double after : {0.05, 0.3, 0.8}) {
    SCOPED_TRACE(after);
    Lab lab;
    {
      LabCommand up(lab.dir(), {"up", "3"}, lab.log());
      waitFor([&] { return exists(lab.dir() + "/prefix"); }, kBound);
      lab.rememberPrefix();
      sleepSeconds(after);
      up.interrupt();
      const int status = up.wait(kBound);
      EXPECT_TRUE(status == 128 + SIGINT || status == 0) << status << lab.logText();
      if (status == 0) lab.run({"down"});
    }
    EXPECT_EQ(lab.leftovers(), "") << lab.logText();
  }
}

// A step that fails (here smbd, which ends at once) takes down what was made before it.
TEST_F(LabCleanup, FailedStepLeavesNothing) {
  TemporaryDirectory fakes;
  writeScript(fakes.path() + "/smbd", "echo smbd refuses to start >&2\nexit 1\n");
  Lab lab;
  EXPECT_EQ(lab.run({"up", "2"}, kBound, {"PATH=" + fakes.path() + ":" + getenv("PATH")}), 1);
  EXPECT_NE(lab.logText().find("smbd ended before listening: smbd refuses to start"),
            std::string::npos)
      << lab.logText();
  EXPECT_EQ(lab.leftovers(), "") << lab.logText();
}

}  // namespace
}  // namespace tav49
