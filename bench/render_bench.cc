// The renderer: what a steady-state pass sends to the terminal (bytes and writes) and
// what a full repaint of the panel costs.
//
// The passes are the real PassCycle::pass() over a host that makes no system call but
// shows the console as the real host does: at show, rendered only when the model
// changed since the last show. Each show with output is one write(2) for the real
// terminal, so "writes" counts the terminal writes a pass makes. The clock is held still (most
// passes, since many run in one second), ticks one second every pass, or crosses midnight with the
// run counter gaining a digit (the most a pass ever changes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/host.h"
#include "screen/frame_diff.h"
#include "screen/text_console.h"
#include "steady_program.h"

namespace {

using tav49::Charset;
using tav49::TextConsole;

std::string clockOf(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// No I/O; show renders as the real host's does.
class ConsoleShowingHost : public tav49::Host {
 public:
  explicit ConsoleShowingHost(Charset charset) : charset_(charset) {}

  int seconds = 12 * 3600;
  std::string date = "12-22-2026";
  std::uint64_t writes = 0;
  std::uint64_t bytes = 0;
  std::size_t largestWrite = 0;

  const tav49::ClockReading& readClock() override {
    if (seconds != reading_.epochSeconds) {  // formatted once a second, as the real clock is
      reading_.text = clockOf(seconds);
      reading_.epochSeconds = seconds;
    }
    reading_.date = date;
    return reading_;
  }
  std::string pollKey() override { return {}; }
  void makeDirectory(const std::string&) override {}
  void changeDirectory(const std::string&) override {}
  void removeDirectoryIfEmpty(const std::string&) override {}
  void openTestFiles(const tav49::TestFileNames&) override {}
  void writeTestLines() override {}
  void closeTestFiles() override {}
  void timeFileWork(tav49::FileWorkClock*) override {}
  void deleteTestFiles() override {}
  void runShell(const TextConsole&) override {}

  void show(const TextConsole& console) override {
    if (view_.cellsKnown && console.revision() == shown_) return;
    out_.clear();
    tav49::renderFrame(console, charset_, view_, out_);
    shown_ = console.revision();
    if (out_.empty()) return;
    ++writes;
    bytes += out_.size();
    largestWrite = std::max(largestWrite, out_.size());
  }
  void resetCounts() {
    writes = bytes = 0;
    largestWrite = 0;
  }

 private:
  Charset charset_;
  tav49::TerminalView view_;
  std::uint64_t shown_ = 0;
  std::string out_;
  tav49::ClockReading reading_{"", -1, ""};
};

// The program after start-up on the console-showing host, past its first two passes.
class Program : public SteadyProgram<ConsoleShowingHost> {
 public:
  explicit Program(Charset charset = Charset::kUtf8) : SteadyProgram("WS", charset) {}
};

enum class Clock { kStill, kTicking, kMidnight };

// Brings the program to the pass before the one to measure, and sets the clock for it.
void prepare(Program& program, Clock clock) {
  if (clock != Clock::kMidnight) return;
  program.host.seconds = 24 * 3600 - 2;
  while (program.run.runCounter < 998) program.pass();  // the next pass shows 1000
  program.host.seconds = 24 * 3600 - 1;
  program.pass();
  program.host.seconds = 0;
  program.host.date = "12-23-2026";
}

void reportPerPass(benchmark::State& state, const ConsoleShowingHost& host, double passes) {
  state.counters["bytes_per_pass"] = static_cast<double>(host.bytes) / passes;
  state.counters["writes_per_pass"] = static_cast<double>(host.writes) / passes;
  state.counters["largest_write"] = static_cast<double>(host.largestWrite);
}

// Whole passes without the file work: the console operations, the two shows and the one
// render. Reports the terminal bytes and writes.
void passWithoutFiles(benchmark::State& state, Clock clock) {
  Program program;
  program.host.resetCounts();
  std::int64_t passes = 0;
  for (auto _ : state) {
    if (clock == Clock::kTicking) ++program.host.seconds;
    program.pass();
    ++passes;
  }
  // A pass's closing steps are shown before the next pass's first create.
  program.host.show(program.console);
  reportPerPass(state, program.host, static_cast<double>(passes));
}

// The terminal traffic of single passes: what is written during the pass at the clock
// change (the show before its first create sends the previous pass's closing steps and its own date
// and clock) and during the pass after it. The largest of the two is reported.
void singlePasses(benchmark::State& state, Clock clock) {
  for (auto _ : state) {
    Program program;
    prepare(program, clock);
    if (clock == Clock::kTicking) ++program.host.seconds;
    std::uint64_t writes = 0;
    std::uint64_t bytes = 0;
    std::size_t largest = 0;
    for (int i = 0; i < 2; ++i) {
      program.host.resetCounts();
      program.pass();
      writes = std::max(writes, program.host.writes);
      bytes = std::max(bytes, program.host.bytes);
      largest = std::max(largest, program.host.largestWrite);
    }
    state.counters["writes_in_pass"] = static_cast<double>(writes);
    state.counters["bytes_in_pass"] = static_cast<double>(bytes);
    state.counters["largest_write"] = static_cast<double>(largest);
  }
}

// renderFrame alone on the change of one pass: two consecutive pass states, rendered in
// turn, so every render sends one pass's worth of cells.
void renderOnePass(benchmark::State& state, Clock clock) {
  Program program;
  if (clock == Clock::kTicking) ++program.host.seconds;
  program.pass();
  const TextConsole before = program.console;
  if (clock == Clock::kTicking) ++program.host.seconds;
  program.pass();
  const TextConsole after = program.console;

  tav49::TerminalView view;
  std::string out;
  out.reserve(16384);
  tav49::renderFrame(before, Charset::kUtf8, view, out);
  std::uint64_t bytes = 0;
  bool toAfter = true;
  for (auto _ : state) {
    out.clear();
    tav49::renderFrame(toAfter ? after : before, Charset::kUtf8, view, out);
    bytes += out.size();
    toAfter = !toAfter;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_render"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

// The whole panel onto a terminal whose contents are unknown (start, after the shell,
// a resize or a resume).
void fullRepaint(benchmark::State& state, Charset charset) {
  Program program(charset);
  tav49::TerminalView view;
  std::string out;
  out.reserve(16384);
  for (auto _ : state) {
    view.invalidate();
    out.clear();
    tav49::renderFrame(program.console, charset, view, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, Clock> clocks[] = {
      {"clock_still", Clock::kStill},
      {"clock_ticking", Clock::kTicking},
  };
  for (const auto& [label, clock] : clocks) {
    benchmark::RegisterBenchmark((std::string("pass_without_files/") + label).c_str(),
                                 passWithoutFiles, clock);
  }
  for (const auto& [label, clock] : clocks) {
    benchmark::RegisterBenchmark((std::string("render_one_pass/") + label).c_str(), renderOnePass,
                                 clock);
  }
  const std::pair<const char*, Clock> single[] = {
      {"clock_still", Clock::kStill},
      {"clock_ticking", Clock::kTicking},
      {"midnight_and_1000", Clock::kMidnight},
  };
  for (const auto& [label, clock] : single) {
    benchmark::RegisterBenchmark((std::string("single_pass/") + label).c_str(), singlePasses, clock)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("full_repaint/utf8", fullRepaint, Charset::kUtf8);
  benchmark::RegisterBenchmark("full_repaint/ascii", fullRepaint, Charset::kAscii);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
