// A whole program run (start-up and the pass cycle) on the recording host, on a real
// console model, for the start-up and the pass cycle tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "fake_host.h"
#include "fake_record_host.h"
#include "frame_matchers.h"
#include "screen/text_console.h"

namespace tav49 {

inline constexpr std::uint8_t kGrey = 0x07;
inline constexpr std::uint8_t kYellow = 0x0E;

inline Frame screenOf(std::uint8_t attr, const std::vector<Span>& texts) {
  return withSpans(filledFrame(' ', attr), texts, attr);
}

inline std::string textAt(const Frame& frame, int row, int column, int length) {
  return rowText(frame, row).substr(column - 1, length);
}

// A whole program run on the fake host, with copies of the console taken at chosen calls.
struct Program {
  struct Snapshot {
    std::string call;
    int nth;
    int seen = 0;
    std::optional<Frame> frame;
  };

  FakeHost host;
  FakeRecordHost recordHost;
  RunOptions options;  // none unless a test sets them
  TextConsole console;
  std::deque<Snapshot> snapshots;

  Program() {
    host.monotonic = [this] { return recordHost.monotonicNanoseconds(); };
    host.onCall = [this](const std::string& call) {
      for (Snapshot& s : snapshots) {
        if (call == s.call && ++s.seen == s.nth) s.frame = console.frame();
      }
    };
  }
  // The console as it stood when the nth call recorded as `call` was made.
  const Snapshot& snapshotAt(std::string call, int nth) {
    snapshots.push_back({std::move(call), nth, 0, std::nullopt});
    return snapshots.back();
  }
  Outcome start(const std::string& name, std::deque<std::string> keys) {
    host.keys = std::move(keys);
    RunObservers observers(options, recordHost);
    // As main does: the record opens for a name that fits (the fake host refuses none).
    if (workstationNameFits(name)) observers.open(name);
    return runProgram(host, console, name, observers);
  }
  std::vector<std::string> lastCalls(std::size_t n) const {
    return {host.calls.end() - std::min(n, host.calls.size()), host.calls.end()};
  }
};

}  // namespace tav49
