// Lines of run records for tests, made by the record's writer itself: a start, an
// interval made from a list of pass times, an end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/interval_tally.h"
#include "record/record_lines.h"
#include "report/record_time.h"

namespace tav49 {

// 2026-12-23T17:50:00Z
inline constexpr Micros kDay = 1'798'048'200'000'000;

inline Micros at(double seconds) {
  return kDay + static_cast<Micros>(seconds * kMicrosPerSecond);
}

// The writer's time of a record time.
inline UtcTime utcTime(Micros time) {
  Micros seconds = time / kMicrosPerSecond;
  Micros micros = time % kMicrosPerSecond;
  if (micros < 0) {
    micros += kMicrosPerSecond;
    --seconds;
  }
  return {seconds, static_cast<std::int32_t>(micros)};
}

inline std::string startLine(const std::string& workstation, Micros time = at(0),
                             const std::string& version = "4.9") {
  const std::string host = "pc-" + workstation;
  const std::string directory = "/mnt/share/" + workstation;
  return startLine(StartFields{.workstation = workstation,
                               .host = host,
                               .pid = 1234,
                               .version = version,
                               .directory = directory,
                               .time = utcTime(time)});
}

// The interval of the second that starts at `second` (a whole second), for these passes.
inline std::string intervalLine(const std::string& workstation, Micros second,
                                const std::vector<std::uint64_t>& passTimes) {
  Interval interval;
  interval.second = utcTime(second).seconds;
  for (const std::uint64_t value : passTimes) interval.passes.add(value);
  interval.maxOpensUs = 300;
  interval.maxWritesUs = 500;
  interval.maxClosesUs = 200;
  std::string line;
  intervalLine(line, jsonString(workstation), interval);
  // The writer's seconds are whole; one that is not (a clock stepped by a fraction) has
  // its start and end moved by the fraction.
  const Micros whole = interval.second * kMicrosPerSecond;
  if (second != whole) {
    for (const Micros time : {whole, whole + kMicrosPerSecond}) {
      const std::string text = recordTimeText(time);
      line.replace(line.find(text), text.size(), recordTimeText(time + second - whole));
    }
  }
  return line;
}

// cause: empty for null.
inline std::string endLine(const std::string& workstation, Micros time, const std::string& ending,
                           const std::string& cause = "", int status = 0,
                           std::uint64_t passesCompleted = 0) {
  std::string line;
  appendEndLine(line, jsonString(workstation), utcTime(time), ending, status, passesCompleted,
                cause.empty() ? std::string("null") : jsonString(cause));
  return line;
}

// The line as the reader takes it: without its newline.
inline std::string withoutNewline(std::string line) {
  line.pop_back();
  return line;
}

}  // namespace tav49
