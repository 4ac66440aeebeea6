// numberText, roundToInteger and the console operations a pass makes, each on its own
// and all of a pass together (steps 1-2 and 8-12, without the host).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/pass_timing.h"
#include "screen/activity_indicators.h"
#include "screen/number_text.h"
#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace {

using tav49::TextConsole;
namespace panel = tav49::panel;

// The float and the text are both hidden from the optimizer, so each iteration converts afresh;
// the time includes building and destroying the returned string.
void numberText(benchmark::State& state, float value) {
  for (auto _ : state) {
    // Makes the compiler treat value as possibly changed; without it the conversion of a constant
    // could be worked out once, outside the loop.
    benchmark::DoNotOptimize(value);
    // The qualifier matters: unqualified, the name would find this benchmark function.
    std::string text = tav49::numberText(value);
    benchmark::DoNotOptimize(text.data());
  }
}

// The run counter as it goes up, pass after pass.
void numberTextCounting(benchmark::State& state) {
  // Incremented before use, so the first text timed is for 1001; numbers gain a digit at 10000, so
  // a long run averages over longer texts.
  std::uint64_t counter = 1000;
  for (auto _ : state) {
    ++counter;
    std::string text = tav49::numberText(counter);
    benchmark::DoNotOptimize(text.data());
  }
}

void roundToInteger(benchmark::State& state) {
  // Exactly representable and halfway between 22 and 23, so the tie case is what gets timed.
  float value = 22.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(tav49::roundToInteger(value));
  }
}

void dateAndClock(TextConsole& console) {
  console.moveTo(panel::kHeaderRow, panel::kDateColumn);
  console.printText("12-22-2026");
  console.lineEnd();
  console.moveTo(panel::kHeaderRow, panel::kClockColumn);
  console.printText("12:00:00");
  console.lineEnd();
}

// Only the start is positioned: the number and the last word go wherever the preceding print left
// the cursor, so the three prints must stay in this order.
void counterLine(TextConsole& console, std::uint64_t counter) {
  console.moveTo(panel::kRunCounterRow, panel::kRunCounterColumn);
  console.printText("This test has been run");
  // The cast is exact for counters up to 2^53.
  console.printNumber(static_cast<double>(counter));
  console.printText("times");
}

void timeLine(TextConsole& console) {
  console.moveTo(panel::kTimeNowRow, panel::kTimeNowColumn);
  console.printText("Time now     : ");
  console.printText("12:00:00");
}

void dateAndClockFields(benchmark::State& state) {
  TextConsole console;
  for (auto _ : state) {
    dateAndClock(console);
    // Lets the console's address escape, so the writes into it count as observable and can't be
    // dropped.
    benchmark::DoNotOptimize(&console);
  }
}

void runCounterLine(benchmark::State& state) {
  TextConsole console;
  std::uint64_t counter = 1000;
  for (auto _ : state) {
    ++counter;
    counterLine(console, counter);
    benchmark::DoNotOptimize(&console);
  }
}

void timeNowLine(benchmark::State& state) {
  TextConsole console;
  for (auto _ : state) {
    timeLine(console);
    benchmark::DoNotOptimize(&console);
  }
}

void passTimingStep(benchmark::State& state) {
  TextConsole console;
  // 43200 is 12 * 3600, matching the text 12:00:00. Every step gets a reading equal to this
  // starting one, so the clock never advances.
  tav49::PassTiming timing({"12:00:00", 43200, "12-25-2026"});
  const tav49::ClockReading clock{"12:00:00", 43200, "12-25-2026"};
  for (auto _ : state) {
    timing.step(console, clock);
    benchmark::DoNotOptimize(&console);
  }
}

void indicatorSteps(benchmark::State& state) {
  TextConsole console;
  tav49::ActivityIndicators indicators;
  for (auto _ : state) {
    indicators.stepOpening(console);
    indicators.stepClosing(console);
    benchmark::DoNotOptimize(&console);
  }
}

// One console and one set of state objects serve all iterations, so each pass draws over the
// previous one's output.
void wholePass(benchmark::State& state) {
  TextConsole console;
  tav49::PassTiming timing({"12:00:00", 43200, "12-25-2026"});
  tav49::ActivityIndicators indicators;
  const tav49::ClockReading clock{"12:00:00", 43200, "12-25-2026"};
  std::uint64_t counter = 1000;
  for (auto _ : state) {
    dateAndClock(console);
    ++counter;
    counterLine(console, counter);
    timeLine(console);
    timing.step(console, clock);
    indicators.stepOpening(console);
    indicators.stepClosing(console);
    benchmark::DoNotOptimize(&console);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // 16777216 is 2^24, up to which a float holds every integer; 0.5 and 0.0625 are exact in binary,
  // 0.1 is not.
  const std::pair<const char*, float> numbers[] = {
      {"1", 1.0f},   {"4321", 4321.0f}, {"16777216", 16777216.0f}, {"-3", -3.0f},
      {"0.5", 0.5f}, {"0.1", 0.1f},     {"0.0625", 0.0625f},       {"1e17", 1e17f},
  };
  for (const auto& [label, value] : numbers) {
    benchmark::RegisterBenchmark((std::string("numberText/") + label).c_str(), numberText, value);
  }
  benchmark::RegisterBenchmark("numberText/counting", numberTextCounting);
  benchmark::RegisterBenchmark("roundToInteger", roundToInteger);
  benchmark::RegisterBenchmark("console/date_and_clock", dateAndClockFields);
  benchmark::RegisterBenchmark("console/run_counter_line", runCounterLine);
  benchmark::RegisterBenchmark("console/time_now_line", timeNowLine);
  benchmark::RegisterBenchmark("console/pass_timing_step", passTimingStep);
  benchmark::RegisterBenchmark("console/indicator_steps", indicatorSteps);
  benchmark::RegisterBenchmark("console/whole_pass", wholePass);

  // Removes the flags the library knows from argv, so whatever remains is unrecognized and ends
  // the program before anything runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
