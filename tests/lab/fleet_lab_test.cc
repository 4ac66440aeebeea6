// Workstations against a real file server across real links: the lab (lab/lab) puts a
// server and workstations in network namespaces, mounts the server's folder on each
// workstation through sshfs and through smbnetfs (SMB), and puts faults on one link.
// Each workstation's tav49 runs in a pseudo-terminal; its pass count is read off the
// panel through libvterm. The figures measured are printed for the record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "expected_screens.h"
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
      return std::string(program) + " is not installed (lab/install-deps.sh installs it)";
    }
  }
  return "";
}

// A run of the lab script in a process group of its own (as a command typed at a shell),
// its output going to a file.
class LabCommand {
 public:
  LabCommand(const std::string& labDir, const std::vector<std::string>& args,
             const std::string& log, const std::string& path = "") {
    std::vector<std::string> text = {"/bin/bash", kLab};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setpgid(0, 0);
      const int input = open("/dev/null", O_RDONLY);
      const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (input < 0 || output < 0) _exit(126);
      dup2(input, 0);
      dup2(output, 1);
      dup2(output, 2);
      setenv("TAV49_LAB", labDir.c_str(), 1);
      if (!path.empty()) setenv("PATH", path.c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~LabCommand() {
    if (!reaped_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  LabCommand(const LabCommand&) = delete;
  LabCommand& operator=(const LabCommand&) = delete;

  // The exit status, or -1 when it did not end within the time.
  int wait(double seconds) {
    waitFor([&] { return reaped_ || (reaped_ = waitpid(pid_, &status_, WNOHANG) == pid_); },
            seconds);
    if (!reaped_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  // What Ctrl-C does at a terminal: SIGINT to the whole foreground process group.
  void interrupt() { kill(-pid_, SIGINT); }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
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

  // Runs a lab command to its end; its exit status.
  int run(const std::vector<std::string>& args, double seconds = kBound,
          const std::string& path = "") {
    if (args.at(0) == "up" || prefix_.empty()) rememberPrefix();
    LabCommand command(dir_, args, log(), path);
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
    ASSERT_EQ(lab_->run({"up", "3"}), 0) << lab_->logText();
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
}

INSTANTIATE_TEST_SUITE_P(Mounts, FleetLab,
                         ::testing::Values(Mount{"sshfs", false}, Mount{"smb", true}),
                         [](const ::testing::TestParamInfo<Mount>& info) {
                           return info.param.name;
                         });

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
  EXPECT_EQ(namespacesWithPrefix(lab.prefix()).size(), 4u) << lab.logText();
  EXPECT_EQ(mountsUnder(lab.dir()).size(), 4u);

  EXPECT_EQ(lab.run({"up", "1"}), 1);
  EXPECT_NE(lab.logText().find("is in use"), std::string::npos) << lab.logText();
  EXPECT_EQ(namespacesWithPrefix(lab.prefix()).size(), 4u) << lab.logText();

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
  EXPECT_EQ(lab.run({"up", "2"}, kBound, fakes.path() + ":" + getenv("PATH")), 1);
  EXPECT_NE(lab.logText().find("smbd ended before listening: smbd refuses to start"),
            std::string::npos)
      << lab.logText();
  EXPECT_EQ(lab.leftovers(), "") << lab.logText();
}

}  // namespace
}  // namespace tav49
