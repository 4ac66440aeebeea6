// A RecordHost for the tests: scripted clocks (the wall clock runs with the monotonic one), the
// record kept as lines, and every other call kept as an event ("open PATH", "wait EPOCH", "arm
// JSON", "start", "end", "line TYPE", and with traceClocks "monotonic" and "utc").
#pragma once

#include <errno.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "host/record_host.h"

namespace tav49 {

inline constexpr std::int64_t kSecond = 1798761600;  // 2027-01-01T00:00:00Z

class FakeRecordHost : public RecordHost {
 public:
  std::int64_t monotonicNs = 5'000'000'000;
  std::int64_t monotonicStepNs = 0;  // added after every reading
  // The wall clock runs with the monotonic one, this far ahead of it (at first 00:00:00.25),
  // and slewPpm faster (slower when negative) from the monotonic clock's start.
  std::int64_t wallMinusMonotonicUs = kSecond * 1'000'000 + 250'000 - 5'000'000;
  std::int64_t slewPpm = 0;
  std::vector<std::string> lines;  // what reached the record
  std::string armedStartLine;      // what an emergency end would write before its end line
  std::vector<std::string> events;
  int appendsBeforeFailure = -1;  // the appends that succeed; -1: all
  bool traceClocks = false;       // clock readings are events too
  int utcReadings = 0;
  std::atomic<std::uint64_t> passesNoted{0};  // what an emergency end line would give
  // Called with each event as it happens.
  std::function<void(const std::string&)> onEvent;

  std::int64_t monotonicNanoseconds() override {
    if (traceClocks) event("monotonic");
    const std::int64_t now = monotonicNs;
    monotonicNs += monotonicStepNs;
    return now;
  }
  UtcTime utcNow() override {
    if (traceClocks) event("utc");
    ++utcReadings;
    const std::int64_t us = wallUs(monotonicNs);
    return {us / 1'000'000, static_cast<std::int32_t>(us % 1'000'000)};
  }
  // The wall clock's microseconds since the epoch at a monotonic moment.
  std::int64_t wallUs(std::int64_t atMonotonicNs) const {
    const std::int64_t sinceStartUs = atMonotonicNs / 1000 - 5'000'000;
    return atMonotonicNs / 1000 + wallMinusMonotonicUs + sinceStartUs * slewPpm / 1'000'000;
  }
  // The wall clock set to utc (a step; the monotonic clock goes on as it was).
  void setWallClock(UtcTime utc) {
    wallMinusMonotonicUs += utc.seconds * 1'000'000 + utc.microseconds - wallUs(monotonicNs);
  }
  // Both clocks run on until the wall clock shows utc (not slewed).
  void runClocksTo(UtcTime utc) {
    monotonicNs = (utc.seconds * 1'000'000 + utc.microseconds - wallMinusMonotonicUs) * 1000;
  }
  void waitUntil(const StartAt& start) override {
    event("wait " + std::to_string(start.epochSeconds));
  }
  std::string nodeName() override { return "node-7"; }
  std::int64_t processId() override { return 4321; }
  std::string currentDirectory() override { return "/share/WS"; }
  void openRecord(const std::string& path) override { event("open " + path); }
  void appendLine(std::string_view line) override {
    const std::string_view type = line.substr(9, line.find('"', 9) - 9);  // {"type":"...
    event("line " + std::string(type));
    if (appendsBeforeFailure == 0) throw Failure(ENOSPC, "No space left on device", "write r");
    if (appendsBeforeFailure > 0) --appendsBeforeFailure;
    lines.emplace_back(line);
  }
  void armEmergencyEnd(std::string_view workstationJson, std::string_view startLine) override {
    event("arm " + std::string(workstationJson));
    armedStartLine = startLine;
  }
  void appendStartLine(std::string_view line) override {
    event("start");
    appendLine(line);
    armedStartLine.clear();
  }
  std::atomic<std::uint64_t>& passesCompletedCounter() override { return passesNoted; }
  void appendEndLine(std::string_view line) override {
    event("end");
    appendLine(line);
  }

 private:
  void event(const std::string& what) {
    events.push_back(what);
    if (onEvent) onEvent(what);
  }
};

}  // namespace tav49
