// Several workstations against one real file server on this machine: sshd on 127.0.0.1
// exports a directory, sshfs (FUSE) mounts it, and the workstations run on the mount.
// What reached the server is read in the exported directory itself, never through the
// mount; the server is also killed under running workstations.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

const std::string kCompleteFile = completeTestFile();
const std::vector<std::string> kWorkstations = {"WS1", "WS2", "WS3"};
// Seconds that any wait of the test may take: for a start, a pause, an ending.
constexpr double kBound = 30;

std::string findProgram(const std::string& name) {
  std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  path += ":/usr/sbin:/usr/bin:/sbin:/bin";
  std::istringstream entries(path);
  for (std::string dir; std::getline(entries, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Why this machine cannot run a file server for the test; empty when it can.
std::string missingPrerequisite() {
  if (geteuid() != 0) return "not running as root, which mounting through FUSE needs here";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing or not usable";
  for (const char* program : {"sshd", "ssh", "ssh-keygen", "sshfs", "fusermount3"}) {
    if (findProgram(program).empty()) {
      return std::string(program) +
             " is not installed (scripts/install-deps.sh installs openssh-server and sshfs)";
    }
  }
  return "";
}

// A mount point seen in the mount table, which never touches the mounted file system
// (a dead FUSE mount answers every other call with an error, a hung one not at all).
bool isMounted(const std::string& path) {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; ++i) {
    }
    if (field == path) return true;
  }
  return false;
}

// The processes below root, found through their parents: sshd does not end the
// processes it forked for a connection when it is killed itself.
std::vector<pid_t> descendantsOf(pid_t root) {
  std::map<pid_t, pid_t> parentOf;
  for (const std::string& entry : listDirectory("/proc")) {
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFile("/proc/" + entry + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) continue;
    std::istringstream rest(stat.substr(nameEnd + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent) parentOf[std::stoi(entry)] = parent;
  }
  std::vector<pid_t> found;
  std::vector<pid_t> parents = {root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const auto& [pid, itsParent] : parentOf) {
      if (itsParent == parent) {
        found.push_back(pid);
        parents.push_back(pid);
      }
    }
  }
  return found;
}

// What a process that does not end is doing: blocked in the kernel (state, wchan and
// stack) or spinning (CPU ticks used while we watch).
std::string describeProcess(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const auto stateAndTicks = [&] {
    const std::string stat = readFile(proc + "/stat");
    std::istringstream rest(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    if (fields.size() < 13) return std::make_pair(std::string("gone"), 0L);
    return std::make_pair(fields[0], std::stol(fields[11]) + std::stol(fields[12]));
  };
  const auto [state, ticksBefore] = stateAndTicks();
  sleepSeconds(0.5);
  const long ticksAfter = stateAndTicks().second;
  return "process " + std::to_string(pid) + ": state " + state + ", wchan " +
         readFile(proc + "/wchan") +
         ", CPU ticks in 0.5 s: " + std::to_string(ticksAfter - ticksBefore) + "\nkernel stack:\n" +
         readFile(proc + "/stack");
}

// A child process in a process group of its own, its output going to a log file. Stopped
// with its whole group (sshfs runs ssh in it) at the end of the scope.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& log) {
    std::vector<std::string> text = argv;
    std::vector<char*> args;
    for (std::string& arg : text) args.push_back(arg.data());
    args.push_back(nullptr);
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
      execv(args[0], args.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
  }
  bool waitForExit(double seconds) {
    return waitFor([&] { return !running(); }, seconds);
  }
  bool succeeded() const { return reaped_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
  void killGroup(int sig) {
    if (!reaped_) kill(-pid_, sig);
  }
  // Asks first, then kills the group; the group may outlive its leader.
  void stop() {
    if (!running() && kill(-pid_, 0) != 0) return;
    kill(-pid_, SIGTERM);
    waitForExit(3);
    kill(-pid_, SIGKILL);
    if (!reaped_) {
      waitpid(pid_, &status_, 0);
      reaped_ = true;
    }
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

bool runToEnd(const std::vector<std::string>& argv, const std::string& log, double seconds) {
  Child child(argv, log);
  return child.waitForExit(seconds) && child.succeeded();
}

int freeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  return ok ? ntohs(address.sin_port) : -1;
}

struct Started {
  bool ok = false;
  bool cannotMount = false;  // the machine does not allow FUSE mounts: a reason to skip
  std::string message;
};

// sshd on 127.0.0.1 with keys made for the test, exporting a temporary directory that
// sshfs mounts. Everything lives in one temporary directory, removed at the end once the
// mount is gone.
class FileServer {
 public:
  FileServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tav49-share-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = std::filesystem::canonical(pattern).string();
    for (const std::string& dir : {exportDir(), mountDir(), controlDir()}) {
      mkdir(dir.c_str(), 0755);
    }
  }

  ~FileServer() {
    if (isMounted(mountDir()) && umount2(mountDir().c_str(), MNT_DETACH) != 0) {
      runToEnd({findProgram("fusermount3"), "-u", "-z", mountDir()}, log("fusermount"), 10);
    }
    client_.reset();
    killServer(SIGTERM);
    if (server_ && !server_->waitForExit(3)) killServer(SIGKILL);
    server_.reset();
    std::error_code ignored;
    if (isMounted(mountDir())) {
      fprintf(stderr, "%s is still mounted; %s is left in place\n", mountDir().c_str(),
              root_.c_str());
    } else {
      std::filesystem::remove_all(root_, ignored);
    }
  }
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  Started start() {
    // sshd refuses to start without its privilege separation directory, which the
    // packaged service makes when it starts.
    if (mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
      return {false, false, std::string("cannot make /run/sshd: ") + strerror(errno)};
    }
    for (const char* key : {"host_key", "user_key"}) {
      if (!runToEnd({findProgram("ssh-keygen"), "-q", "-t", "ed25519", "-N", "", "-f", path(key)},
                    log("ssh-keygen"), 30)) {
        return {false, false, "ssh-keygen failed:\n" + readFile(log("ssh-keygen"))};
      }
    }
    std::ofstream(path("authorized_keys")) << readFile(path("user_key.pub"));

    Started server = startServer();
    if (!server.ok) return server;
    return mount();
  }

  std::string exportDir() const { return root_ + "/export"; }
  std::string mountDir() const { return root_ + "/mnt"; }
  std::string controlDir() const { return root_ + "/control"; }
  std::string path(const std::string& name) const { return root_ + "/" + name; }
  std::string log(const std::string& name) const { return path(name + ".log"); }
  std::string logs() const {
    return "sshd:\n" + readFile(log("sshd")) + "sshfs:\n" + readFile(log("sshfs"));
  }

  // The client side dies at once: sshfs and the ssh it runs, without a chance to unmount.
  void killClient() {
    if (client_) {
      client_->killGroup(SIGKILL);
      client_->waitForExit(5);
    }
  }
  // The server goes away: sshd and the processes serving the connection.
  void killServer(int sig) {
    if (!server_) return;
    for (pid_t pid : descendantsOf(server_->pid())) kill(pid, sig);
    server_->killGroup(sig);
  }

 private:
  Started startServer() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = freeLoopbackPort();
      std::ofstream(path("sshd_config")) << "ListenAddress 127.0.0.1\n"
                                         << "Port " << port_ << "\n"
                                         << "HostKey " << path("host_key") << "\n"
                                         << "AuthorizedKeysFile " << path("authorized_keys") << "\n"
                                         << "StrictModes no\n"
                                         << "PubkeyAuthentication yes\n"
                                         << "PasswordAuthentication no\n"
                                         << "KbdInteractiveAuthentication no\n"
                                         << "PermitRootLogin prohibit-password\n"
                                         << "UsePAM no\n"
                                         << "UseDNS no\n"
                                         << "PidFile " << path("sshd.pid") << "\n"
                                         << "Subsystem sftp internal-sftp\n";
      std::ofstream(log("sshd"), std::ios::trunc);
      server_ = std::make_unique<Child>(
          std::vector<std::string>{findProgram("sshd"), "-D", "-e", "-f", path("sshd_config")},
          log("sshd"));
      const bool listening = waitFor(
          [&] {
            return readFile(log("sshd")).find("Server listening") != std::string::npos ||
                   !server_->running();
          },
          10);
      if (listening && server_->running()) return {true, false, ""};
      const std::string output = readFile(log("sshd"));
      server_.reset();
      if (output.find("Address already in use") == std::string::npos) {
        return {false, false, "sshd did not start:\n" + output};
      }
    }
    return {false, false, "sshd found no free port:\n" + readFile(log("sshd"))};
  }

  // Directory contents are not cached and every write goes to the server before it
  // returns, so the export shows what the workstations did as soon as they did it.
  Started mount() {
    const passwd* user = getpwuid(geteuid());
    const std::string options = "IdentityFile=" + path("user_key") +
                                ",IdentitiesOnly=yes,StrictHostKeyChecking=no"
                                ",UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR"
                                ",port=" +
                                std::to_string(port_) + ",dir_cache=no,direct_io,sshfs_sync";
    client_ = std::make_unique<Child>(
        std::vector<std::string>{findProgram("sshfs"), "-f", "-F", "/dev/null", "-o", options,
                                 std::string(user->pw_name) + "@127.0.0.1:" + exportDir(),
                                 mountDir()},
        log("sshfs"));
    if (waitFor([&] { return isMounted(mountDir()) || !client_->running(); }, 15) &&
        isMounted(mountDir())) {
      return {true, false, ""};
    }
    const std::string output = readFile(log("sshfs"));
    const bool refused = output.find("mount failed") != std::string::npos ||
                         output.find("fuse: device") != std::string::npos;
    return {false, refused, "sshfs did not mount the export:\n" + logs()};
  }

  std::string root_;
  int port_ = -1;
  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> client_;
};

void expectTrapScreen(const TerminalSession& session, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(session.text(1, 24, 42), "I have a problem !!") << session.screenText();
  EXPECT_EQ(session.text(3, 1, 77),
            "Please make sure that your output file name is a VALID dos non reserved word.");
  const int length = static_cast<int>(name.size());
  EXPECT_EQ(session.text(4, 1, 48 + length),
            "Tav49 is trying to create a subdirectory called " + name);
  EXPECT_EQ(session.text(5, 1, 68 + length),
            "The error could also be that " + name + " already exists, if so please remove it");
}

// Names, sizes, times and bytes of a directory and what it holds.
std::string snapshot(const std::string& dir) {
  std::ostringstream out;
  struct stat info {};
  stat(dir.c_str(), &info);
  out << "directory mtime " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << "\n";
  for (const std::string& name : listDirectory(dir)) {
    const std::string file = dir + "/" + name;
    stat(file.c_str(), &info);
    out << name << " mode " << std::oct << info.st_mode << std::dec << " size " << info.st_size
        << " mtime " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec << " bytes ["
        << readFile(file) << "]\n";
  }
  return out.str();
}

class SharedServerE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missingPrerequisite();
    if (!missing.empty()) {
      GTEST_SKIP() << "no file server on this machine: " << missing;
    }
    server_ = std::make_unique<FileServer>();
    const Started started = server_->start();
    if (started.cannotMount) {
      GTEST_SKIP() << "this machine does not allow the FUSE mount: " << started.message;
    }
    ASSERT_TRUE(started.ok) << started.message;
    ASSERT_EQ(mkdir(serverShare().c_str(), 0777), 0);
  }

  // The server goes first: a workstation waiting for an answer that the server has taken
  // cannot even be killed until the mount's connection is gone with sshfs.
  void TearDown() override {
    server_.reset();
    workstations_.clear();
  }

  // The folder of the share that the workstations start in, as they see it and as the
  // server holds it.
  std::string share() const { return server_->mountDir() + "/share"; }
  std::string serverShare() const { return server_->exportDir() + "/share"; }

  // The options go before the name.
  TerminalSession& startWorkstation(const std::string& name, const std::string& keys = "",
                                    std::vector<std::string> options = {}) {
    const std::string checkpoints = server_->controlDir() + "/" + name;
    mkdir(checkpoints.c_str(), 0755);
    options.push_back(name);
    workstations_.push_back(std::make_unique<TerminalSession>(SessionOptions{
        .args = options,
        .directory = share(),
        .environment = {"COMSPEC=" + checkpointShell(), "TAV49_CHECKPOINTS=" + checkpoints},
        .typedAhead = keys}));
    return *workstations_.back();
  }

  // Reads every workstation's output (a terminal nobody reads would stop its program) until
  // the condition holds or the time is up.
  bool watch(const std::function<bool()>& condition, double seconds) {
    return waitFor(
        [&] {
          for (auto& workstation : workstations_) workstation->waitUntil([] { return true; }, 0);
          return condition();
        },
        seconds);
  }

  // The shell of the S key: it says that it runs (in.N for its N-th run), and waits for the
  // test's go.N. While every workstation is in it, no pass is writing.
  std::string checkpointShell() {
    const std::string script = server_->path("checkpoint.sh");
    if (!exists(script)) {
      std::ofstream(script) << "#!/bin/sh\n"
                               "n=1\n"
                               "while [ -e \"$TAV49_CHECKPOINTS/in.$n\" ]; do n=$((n + 1)); done\n"
                               ": > \"$TAV49_CHECKPOINTS/in.$n\"\n"
                               "i=0\n"
                               "while [ ! -e \"$TAV49_CHECKPOINTS/go.$n\" ] && [ $i -lt 600 ]; do\n"
                               "  sleep 0.05; i=$((i + 1))\n"
                               "done\n";
      chmod(script.c_str(), 0755);
    }
    return script;
  }

  bool allAtCheckpoint(int n) const {
    for (const std::string& name : kWorkstations) {
      if (!exists(server_->controlDir() + "/" + name + "/in." + std::to_string(n))) return false;
    }
    return true;
  }

  void releaseCheckpoint(int n) const {
    for (const std::string& name : kWorkstations) {
      std::ofstream(server_->controlDir() + "/" + name + "/go." + std::to_string(n));
    }
  }

  std::vector<std::unique_ptr<TerminalSession>> workstations_;
  std::unique_ptr<FileServer> server_;
};

// Three workstations in one folder of the share, each pausing twice in the shell after a
// complete pass (keys x x S x S Q: passes 3 and 5) and quitting after pass 6. The server
// holds each workstation's 15 files of 168 bytes at every pause and none after the quit.
TEST_F(SharedServerE2e, ThreeWorkstationsWriteCompletePassesAndQuitClean) {
  for (const std::string& name : kWorkstations) startWorkstation(name, "xxsxsq");

  for (int checkpoint = 1; checkpoint <= 2; ++checkpoint) {
    SCOPED_TRACE("pause " + std::to_string(checkpoint));
    ASSERT_TRUE(watch([&] { return allAtCheckpoint(checkpoint); }, kBound))
        << workstations_[0]->screenText() << server_->logs();
    EXPECT_EQ(listDirectory(serverShare()), kWorkstations);
    for (const std::string& name : kWorkstations) {
      SCOPED_TRACE(name);
      const std::string dir = serverShare() + "/" + name;
      ASSERT_EQ(listDirectory(dir), testFileNames(name));
      for (const std::string& file : testFileNames(name)) {
        EXPECT_EQ(readFile(dir + "/" + file), kCompleteFile) << file;
      }
    }
    releaseCheckpoint(checkpoint);
  }

  for (std::size_t i = 0; i < kWorkstations.size(); ++i) {
    SCOPED_TRACE(kWorkstations[i]);
    TerminalSession& workstation = *workstations_[i];
    const ExitStatus status = workstation.waitForExit(kBound);
    ASSERT_TRUE(status.exited) << workstation.screenText() << server_->logs();
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(workstation.text(2, 17, 41), "Thank you for using Tav49");
    EXPECT_EQ(listDirectory(serverShare() + "/" + kWorkstations[i]), std::vector<std::string>{});
  }
  EXPECT_EQ(listDirectory(serverShare()), kWorkstations);
}

// Two workstations start in the same second, each with a record on its own local disk, and
// end after 30 passes each; every pass reached the server and each record counts its 30.
TEST_F(SharedServerE2e, TwoWorkstationsWithRecordsCountEveryPass) {
  TemporaryDirectory records;
  const std::vector<std::string> names = {"WS1", "WS2"};
  std::string startAt = std::to_string(time(nullptr) + 2);
  startAt.insert(startAt.begin(), '@');
  for (const std::string& name : names) {
    startWorkstation(
        name, "",
        {"--start-at", startAt, "--passes", "30", "--log", records.path() + "/" + name + ".jsonl"});
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    TerminalSession& workstation = *workstations_[i];
    const ExitStatus status = workstation.waitForExit(kBound);
    ASSERT_TRUE(status.exited) << workstation.screenText() << server_->logs();
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(workstation.text(2, 17, 41), "Thank you for using Tav49");
    EXPECT_EQ(listDirectory(serverShare() + "/" + names[i]), std::vector<std::string>{});

    const Record record = readRecord(records.path() + "/" + names[i] + ".jsonl");
    expectOneRun(record, names[i]);
    EXPECT_EQ(textField(record.lines.front(), "directory"), share() + "/" + names[i]);
    EXPECT_GE(secondsOf(textField(record.lines.front(), "time")), std::atof(startAt.c_str() + 1));
    EXPECT_EQ(intervalPasses(record), 30);
    EXPECT_EQ(textField(record.lines.back(), "ending"), "passes");
    EXPECT_EQ(numberField(record.lines.back(), "passes_completed"), 30);
  }
}

// A directory left on the share, by a quit or by a run that ended in the trap screen:
// starting again with its name shows the trap screen and leaves the directory as it was.
TEST_F(SharedServerE2e, DirectoryLeftOnTheShareIsATrapAndStaysAsItWas) {
  TerminalSession& first = startWorkstation("WS1", "q");
  const ExitStatus quit = first.waitForExit(kBound);
  ASSERT_TRUE(quit.exited && quit.code == 0) << first.screenText() << server_->logs();

  const std::string trapped = serverShare() + "/WS2";
  ASSERT_EQ(mkdir(trapped.c_str(), 0755), 0);
  const std::map<std::string, std::string> leftOver = {{"WS21", kCompleteFile},
                                                       {"WS22", std::string(kTestLine)},
                                                       {"WS23", ""},
                                                       {"notes.txt", "mine\n"}};
  for (const auto& [name, bytes] : leftOver) std::ofstream(trapped + "/" + name) << bytes;

  const std::vector<std::string> names = {"WS1", "WS2"};
  std::map<std::string, std::string> before;
  for (const std::string& name : names) before[name] = snapshot(serverShare() + "/" + name);

  std::vector<TerminalSession*> again;
  for (const std::string& name : names) again.push_back(&startWorkstation(name));
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const ExitStatus status = again[i]->waitForExit(kBound);
    ASSERT_TRUE(status.exited) << again[i]->screenText() << server_->logs();
    EXPECT_EQ(status.code, 1);
    expectTrapScreen(*again[i], names[i]);
    EXPECT_EQ(snapshot(serverShare() + "/" + names[i]), before[names[i]]);
  }
  EXPECT_EQ(listDirectory(serverShare()), names);
}

struct Death {
  std::string name;
  bool mountFirst;  // sshfs is killed first, the server after it; else the server first
};

void PrintTo(const Death& death, std::ostream* out) {
  *out << death.name;
}

class ServerDeathE2e : public SharedServerE2e, public ::testing::WithParamInterface<Death> {};

// The server dies under three workstations that are running passes. Each shows the trap
// screen and ends with status 1 within a bounded time; the files that reached the server
// stay there, each holding the start of a complete test file.
TEST_P(ServerDeathE2e, EveryWorkstationShowsTheTrapScreenAndEnds) {
  for (const std::string& name : kWorkstations) startWorkstation(name);
  ASSERT_TRUE(watch(
      [&] {
        for (const auto& workstation : workstations_) {
          if (runCounterShown(*workstation) < 3) return false;
        }
        return true;
      },
      kBound))
      << workstations_[0]->screenText() << server_->logs();

  if (GetParam().mountFirst) server_->killClient();
  server_->killServer(SIGKILL);

  const double deadline = now() + kBound;
  for (std::size_t i = 0; i < kWorkstations.size(); ++i) {
    SCOPED_TRACE(kWorkstations[i]);
    TerminalSession& workstation = *workstations_[i];
    const ExitStatus status = workstation.waitForExit(std::max(0.0, deadline - now()));
    if (status.timedOut) {
      ADD_FAILURE() << "still running " << kBound << " s after the server died\n"
                    << describeProcess(workstation.pid()) << workstation.screenText()
                    << server_->logs();
      continue;
    }
    ASSERT_TRUE(status.exited) << "ended by signal " << status.code;
    EXPECT_EQ(status.code, 1);
    expectTrapScreen(workstation, kWorkstations[i]);
  }

  for (const std::string& name : kWorkstations) {
    SCOPED_TRACE(name);
    const std::string dir = serverShare() + "/" + name;
    ASSERT_EQ(listDirectory(dir), testFileNames(name));
    for (const std::string& file : testFileNames(name)) {
      const std::string bytes = readFile(dir + "/" + file);
      EXPECT_EQ(bytes, kCompleteFile.substr(0, bytes.size())) << file;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ServerDeathE2e,
                         ::testing::Values(Death{"MountKilledFirst", true},
                                           Death{"ServerKilledFirst", false}),
                         [](const ::testing::TestParamInfo<Death>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace tav49
