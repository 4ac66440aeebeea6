// A Host for the start-up and cycle tests: it records every call in order as a line of
// text, answers from scripts, and can fail one chosen call.
//
// Records: "clock", "show", "poll", "mkdir NAME",
// "rmdir NAME", "chdir PATH",
// "open K NAME", "write K BYTES", "close K",
// "delete", "shell".
#pragma once

#include <errno.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "host/host.h"

namespace tav49 {

// 3600 x hh + 60 x mm + ss of a clock text hh:mm:ss.
inline std::int64_t secondsOfDay(const std::string& text) {
  const auto field = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  return 3600 * field(0) + 60 * field(3) + field(6);
}

class FakeHost : public Host {
 public:
  std::vector<std::string> calls;
  // A clock reading. One given as its text alone is that time of 1 January 1970 (UTC);
  // one without a date has the host's date.
  struct Clock {
    Clock(const char* text) : text(text), epochSeconds(secondsOfDay(this->text)) {}
    Clock(std::string text, std::int64_t epochSeconds, std::string date = {})
        : text(std::move(text)), epochSeconds(epochSeconds), date(std::move(date)) {}
    std::string text;
    std::int64_t epochSeconds;
    std::string date;
  };
  std::deque<Clock> clocks{"10:00:00"};  // taken one per read; the last one repeats
  std::string date = "03-01-1991";
  std::deque<std::string> keys;  // one per poll; no key once they are used up
  int shellRuns = 0;
  int shellRunsHandedOver = 0;  // of them, those given the console handed over
  // Called with each record as it is made, before the call fails or answers.
  std::function<void(const std::string&)> onCall;
  // The monotonic clock the file work reads for the options (the record host's).
  std::function<std::int64_t()> monotonic = [] { return std::int64_t{0}; };
  // A cycle that never quits would poll for ever; the fake stops it with a logic_error.
  int pollLimit = 1000;

  // Throws Failure(number) from the nth call (from 1) whose record begins with prefix.
  void failOn(std::string prefix, int nth = 1, int number = EIO) {
    failPrefix_ = std::move(prefix);
    failNth_ = nth;
    failNumber_ = number;
  }

  int count(std::string_view prefix) const {
    int n = 0;
    for (const std::string& call : calls) n += call.starts_with(prefix) ? 1 : 0;
    return n;
  }

  const ClockReading& readClock() override {
    record("clock");
    const Clock clock = clocks.front();
    if (clocks.size() > 1) clocks.pop_front();
    reading_ = {clock.text, clock.epochSeconds, clock.date.empty() ? date : clock.date};
    return reading_;
  }
  void show(const TextConsole&) override { record("show"); }
  std::string pollKey() override {
    record("poll");
    if (count("poll") > pollLimit) throw std::logic_error("the cycle does not stop");
    if (keys.empty()) return {};
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
  void makeDirectory(const std::string& name) override { record("mkdir " + name); }
  void removeDirectoryIfEmpty(const std::string& name) override { record("rmdir " + name); }
  void changeDirectory(const std::string& path) override { record("chdir " + path); }
  // The phases are recorded call by call, as the host makes them; the clock is read at
  // the steps' bounds, from `monotonic`.
  void openTestFiles(const TestFileNames& names) override {
    readFileWorkClock(fileWorkClock_, FileWorkStep::kBegins, monotonic);
    for (int k = 1; k <= kTestFileCount; ++k) record("open " + std::to_string(k) + " " + names[k]);
    readFileWorkClock(fileWorkClock_, FileWorkStep::kOpensDone, monotonic);
  }
  void writeTestLines() override {
    for (int line = 1; line <= 3; ++line) {
      for (int k = 1; k <= kTestFileCount; ++k) {
        for (std::string_view piece : kTestLineWrites) {
          record("write " + std::to_string(k) + " " + std::string(piece));
        }
      }
    }
    readFileWorkClock(fileWorkClock_, FileWorkStep::kWritesDone, monotonic);
  }
  void closeTestFiles() override {
    for (int k = 1; k <= kTestFileCount; ++k) record("close " + std::to_string(k));
    readFileWorkClock(fileWorkClock_, FileWorkStep::kClosesDone, monotonic);
  }
  void timeFileWork(FileWorkClock* clock) override { fileWorkClock_ = clock; }
  void deleteTestFiles() override { record("delete"); }
  void runShell(const TextConsole& handedOver) override {
    record("shell");
    ++shellRuns;
    if (!handedOver.cursorHidden()) ++shellRunsHandedOver;
  }

 private:
  void record(std::string call) {
    calls.push_back(call);
    if (onCall) onCall(call);
    if (!failPrefix_.empty() && call.starts_with(failPrefix_) && ++failSeen_ == failNth_) {
      throw Failure(failNumber_, "fake failure of " + call);
    }
  }

  ClockReading reading_;  // the latest clock reading
  FileWorkClock* fileWorkClock_ = nullptr;
  std::string failPrefix_;
  int failNth_ = 0;
  int failSeen_ = 0;
  int failNumber_ = 0;
};

}  // namespace tav49
