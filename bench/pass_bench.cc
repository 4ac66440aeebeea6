// One steady-state pass of the real pass code beside the bare system calls the workload
// demands, on a tmpfs and on the local disk.
//
// The pass is PassCycle::pass() over the real PosixHost, with standard input and output
// put on /dev/null while it runs: the same code as the program, making the same calls
// (the terminal write goes to /dev/null, the keyboard poll finds the end of input once and
// then makes no call). The baseline issues exactly the 15 creates, 180 writes of 1, 52, 1
// and 2 bytes and 15 closes of a pass, in the same order, on the same names, and nothing
// else.
//
// The record_vs_plain benchmarks alternate a pass of the program with a run record
// (--log, the record file in the same directory) and a pass of the program without one;
// their "ratio" is what the record costs a pass.
//
// Directories: TAV49_BENCH_TMPFS (default /dev/shm) and TAV49_BENCH_DISK (default
// /var/tmp). The pass_vs_bare benchmarks alternate one real pass and one bare pass in
// every iteration, so drift of the machine falls on both alike; their "ratio" counter and
// the last lines printed are the figure to read. Run with --benchmark_repetitions=5 (or
// more) for medians; --benchmark_min_time=2 helps on a slow disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run_observers.h"
#include "base/load_line.h"
#include "host/posix_host.h"
#include "host/posix_record_host.h"
#include "names/command_tail.h"
#include "screen/text_console.h"
#include "steady_program.h"

namespace {

constexpr const char* kName = "WS";
constexpr const char* kRecordName = "run.log";

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + strerror(errno));
}

// A fresh directory under base, the current directory while it lives.
class WorkDirectory {
 public:
  explicit WorkDirectory(const std::string& base) {
    std::string pattern = base + "/tav49-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp in " + base);
    path_ = pattern;
    previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous_ < 0 || chdir(path_.c_str()) != 0) fail("enter " + path_);
  }
  ~WorkDirectory() {
    for (int k = 1; k <= tav49::kTestFileCount; ++k) unlink((kName + std::to_string(k)).c_str());
    unlink(kRecordName);
    if (fchdir(previous_) != 0) perror("fchdir");
    close(previous_);
    rmdir(path_.c_str());
  }

 private:
  std::string path_;
  int previous_ = -1;
};

// Standard input and output on /dev/null while the host lives; the reports are printed
// between runs, when they are back.
class QuietStdio {
 public:
  QuietStdio() {
    std::cout.flush();
    fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (savedIn_ < 0 || savedOut_ < 0 || null < 0) fail("redirect to /dev/null");
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdio() {
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
  }

 private:
  int savedIn_ = -1;
  int savedOut_ = -1;
};

// The program after start-up, ready for steady passes (its first pass reads the end of
// standard input); the terminal handed back when it ends.
class RealProgram : public SteadyProgram<tav49::PosixHost> {
 public:
  explicit RealProgram(tav49::RunObservers* observers = nullptr)
      : SteadyProgram(observers, kName, tav49::CommandTail{kName, true}) {}
  ~RealProgram() { host.endProgram(); }
};

tav49::RunOptions recordOptions() {
  tav49::RunOptions options;
  options.logPath = kRecordName;
  return options;
}

// The program with a run record in the current directory, begun as start-up begins it.
class RecordedProgram {
 public:
  RecordedProgram() {
    observers_.open(kName);
    observers_.begin();
  }
  void pass() { program_->pass(); }

 private:
  tav49::PosixRecordHost recordHost_;
  tav49::RunObservers observers_{recordOptions(), recordHost_};
  std::optional<RealProgram> program_{std::in_place, observers_.passWatchers()};
};

// The bare calls of one pass, as the workload demands them and nothing else.
class BarePass {
 public:
  BarePass() {
    for (int k = 1; k <= tav49::kTestFileCount; ++k) names_[k] = kName + std::to_string(k);
  }
  void pass() {
    for (int k = 1; k <= tav49::kTestFileCount; ++k) {
      fds_[k] = open(names_[k].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fds_[k] < 0) fail("open");
    }
    for (int line = 0; line < tav49::kLinesPerFile; ++line) {
      for (int k = 1; k <= tav49::kTestFileCount; ++k) {
        put(fds_[k], "\"", 1);
        put(fds_[k], tav49::kTestDigits.data(), tav49::kTestDigits.size());
        put(fds_[k], "\"", 1);
        put(fds_[k], "\r\n", 2);
      }
    }
    for (int k = 1; k <= tav49::kTestFileCount; ++k) {
      if (close(fds_[k]) != 0) fail("close");
    }
  }

 private:
  static void put(int fd, const char* bytes, std::size_t size) {
    if (write(fd, bytes, size) != static_cast<ssize_t>(size)) fail("write");
  }

  std::array<std::string, tav49::kTestFileCount + 1> names_;
  std::array<int, tav49::kTestFileCount + 1> fds_{};
};

std::string directoryFor(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  return value != nullptr && *value != '\0' ? value : fallback;
}

void realPass(benchmark::State& state, const std::string& base) {
  try {
    WorkDirectory dir(base);
    QuietStdio quiet;
    RealProgram program;
    for (auto _ : state) program.pass();
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void barePass(benchmark::State& state, const std::string& base) {
  try {
    WorkDirectory dir(base);
    BarePass bare;
    bare.pass();
    for (auto _ : state) bare.pass();
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

double median(std::vector<double>& values) {
  if (values.empty()) return 0;
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// One real and one bare pass per iteration on the same files, in alternating order; the
// time reported is the real pass's. The ratio is that of the medians of single passes, so
// a pass that an interrupt or another process stretched does not count; mean_ratio is the
// ratio of the totals.
void passVsBare(benchmark::State& state, const std::string& base) {
  using Clock = std::chrono::steady_clock;
  try {
    WorkDirectory dir(base);
    QuietStdio quiet;
    RealProgram program;
    BarePass bare;
    bare.pass();
    std::vector<double> realTimes;
    std::vector<double> bareTimes;
    realTimes.reserve(1 << 20);
    bareTimes.reserve(1 << 20);
    bool realFirst = true;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      if (realFirst) {
        program.pass();
      } else {
        bare.pass();
      }
      const auto t1 = Clock::now();
      if (realFirst) {
        bare.pass();
      } else {
        program.pass();
      }
      const auto t2 = Clock::now();
      const double first = std::chrono::duration<double>(t1 - t0).count();
      const double second = std::chrono::duration<double>(t2 - t1).count();
      realTimes.push_back(realFirst ? first : second);
      bareTimes.push_back(realFirst ? second : first);
      realFirst = !realFirst;
      state.SetIterationTime(realTimes.back());
    }
    double realTotal = 0;
    double bareTotal = 0;
    for (double t : realTimes) realTotal += t;
    for (double t : bareTimes) bareTotal += t;
    const double realMedian = median(realTimes);
    const double bareMedian = median(bareTimes);
    state.counters["pass_median_us"] = realMedian * 1e6;
    state.counters["bare_median_us"] = bareMedian * 1e6;
    state.counters["ratio"] = bareMedian > 0 ? realMedian / bareMedian : 0;
    state.counters["mean_ratio"] = bareTotal > 0 ? realTotal / bareTotal : 0;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// A pass with a run record against a pass without, alternating, on the same files.
void recordVsPlain(benchmark::State& state, const std::string& base) {
  using Clock = std::chrono::steady_clock;
  try {
    WorkDirectory dir(base);
    QuietStdio quiet;
    RealProgram plain;
    RecordedProgram recorded;
    std::vector<double> recordedTimes;
    std::vector<double> plainTimes;
    recordedTimes.reserve(1 << 20);
    plainTimes.reserve(1 << 20);
    bool recordedFirst = true;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      if (recordedFirst) {
        recorded.pass();
      } else {
        plain.pass();
      }
      const auto t1 = Clock::now();
      if (recordedFirst) {
        plain.pass();
      } else {
        recorded.pass();
      }
      const auto t2 = Clock::now();
      const double first = std::chrono::duration<double>(t1 - t0).count();
      const double second = std::chrono::duration<double>(t2 - t1).count();
      recordedTimes.push_back(recordedFirst ? first : second);
      plainTimes.push_back(recordedFirst ? second : first);
      recordedFirst = !recordedFirst;
      state.SetIterationTime(recordedTimes.back());
    }
    double recordedTotal = 0;
    double plainTotal = 0;
    for (double t : recordedTimes) recordedTotal += t;
    for (double t : plainTimes) plainTotal += t;
    const double recordedMedian = median(recordedTimes);
    const double plainMedian = median(plainTimes);
    state.counters["pass_median_us"] = recordedMedian * 1e6;
    state.counters["bare_median_us"] = plainMedian * 1e6;
    state.counters["ratio"] = plainMedian > 0 ? recordedMedian / plainMedian : 0;
    state.counters["mean_ratio"] = plainTotal > 0 ? recordedTotal / plainTotal : 0;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

// The console table, then one line per file system: the pass against the bare calls.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      const std::string kind = name.substr(0, slash);
      const std::string where = name.substr(slash + 1);
      // Medians when there are repetitions, else the single run.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && !(run.run_type == Run::RT_Iteration && run.repetitions <= 1)) continue;
      Figures& figures = figures_[where];
      const double us = run.GetAdjustedRealTime();  // every benchmark here is in us
      if (kind == "pass") figures.real = us;
      if (kind == "bare") figures.bare = us;
      if (kind == "pass_vs_bare") {
        figures.pairedReal = run.counters.at("pass_median_us").value;
        figures.pairedBare = run.counters.at("bare_median_us").value;
        figures.ratio = run.counters.at("ratio").value;
        figures.meanRatio = run.counters.at("mean_ratio").value;
      }
      if (kind == "record_vs_plain") {
        figures.recorded = run.counters.at("pass_median_us").value;
        figures.plain = run.counters.at("bare_median_us").value;
        figures.recordRatio = run.counters.at("ratio").value;
        figures.recordMeanRatio = run.counters.at("mean_ratio").value;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [where, f] : figures_) {
      if (f.ratio > 0) {
        std::printf(
            "%s: pass %.1f us, bare calls %.1f us (medians), ratio %.3f (of the totals %.3f), "
            "alternating\n",
            where.c_str(), f.pairedReal, f.pairedBare, f.ratio, f.meanRatio);
      }
      if (f.real > 0 && f.bare > 0) {
        std::printf("%s: pass %.1f us, bare calls %.1f us, ratio %.3f (separate runs)\n",
                    where.c_str(), f.real, f.bare, f.real / f.bare);
      }
      if (f.recordRatio > 0) {
        std::printf(
            "%s: pass with a record %.1f us, without %.1f us (medians), ratio %.4f (of the "
            "totals %.4f), alternating\n",
            where.c_str(), f.recorded, f.plain, f.recordRatio, f.recordMeanRatio);
      }
    }
    std::fflush(stdout);
  }

 private:
  struct Figures {
    double real = 0, bare = 0, pairedReal = 0, pairedBare = 0, ratio = 0, meanRatio = 0;
    double recorded = 0, plain = 0, recordRatio = 0, recordMeanRatio = 0;
  };
  std::map<std::string, Figures> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::pair<std::string, std::string>> places = {
      {"tmpfs", directoryFor("TAV49_BENCH_TMPFS", "/dev/shm")},
      {"disk", directoryFor("TAV49_BENCH_DISK", "/var/tmp")},
  };
  for (const auto& [label, dir] : places) {
    benchmark::RegisterBenchmark(("pass/" + label).c_str(), realPass, dir)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("bare/" + label).c_str(), barePass, dir)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("pass_vs_bare/" + label).c_str(), passVsBare, dir)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("record_vs_plain/" + label).c_str(), recordVsPlain, dir)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
