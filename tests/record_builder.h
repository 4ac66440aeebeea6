// Lines of run records for tests, in the exact form tav49 --log writes: a start, an
// interval made from a list of pass times (its histogram and percentiles worked out with
// the record's histogram), an end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/histogram.h"
#include "report/record_time.h"

namespace tav49 {

// 2026-12-23T17:50:00Z
inline constexpr Micros kDay = 1'798'048'200'000'000;

inline Micros at(double seconds) {
  return kDay + static_cast<Micros>(seconds * kMicrosPerSecond);
}

inline std::string startLine(const std::string& workstation, Micros time = at(0),
                             const std::string& version = "4.9") {
  return "{\"type\":\"start\",\"workstation\":\"" + workstation + "\",\"host\":\"pc-" +
         workstation + "\",\"pid\":1234,\"version\":\"" + version +
         "\",\"directory\":\"/mnt/share/" + workstation + "\",\"time\":\"" + recordTimeText(time) +
         "\",\"histogram\":\"log-linear-8bit-us\"}\n";
}

// The interval of the second that starts at `second` (a whole second), for these passes.
inline std::string intervalLine(const std::string& workstation, Micros second,
                                const std::vector<std::uint64_t>& passTimes) {
  Histogram histogram;
  std::uint64_t min = passTimes.front();
  std::uint64_t max = passTimes.front();
  for (const std::uint64_t value : passTimes) {
    histogram.add(value);
    min = std::min(min, value);
    max = std::max(max, value);
  }
  const auto clamp = [&](std::uint64_t value) { return std::max(min, value); };
  // Piece by piece: GCC 12 at -O3 warns of a "[" + std::string falsely.
  std::string buckets;
  for (const auto& [lower, count] : histogram.buckets()) {
    if (!buckets.empty()) buckets += ',';
    buckets += '[';
    buckets += std::to_string(lower);
    buckets += ',';
    buckets += std::to_string(count);
    buckets += ']';
  }
  return "{\"type\":\"interval\",\"workstation\":\"" + workstation + "\",\"start\":\"" +
         recordTimeText(second) + "\",\"end\":\"" + recordTimeText(second + kMicrosPerSecond) +
         "\",\"passes\":" + std::to_string(passTimes.size()) +
         ",\"pass_us\":{\"min\":" + std::to_string(min) +
         ",\"p50\":" + std::to_string(clamp(histogram.percentile(50))) +
         ",\"p90\":" + std::to_string(clamp(histogram.percentile(90))) +
         ",\"p99\":" + std::to_string(clamp(histogram.percentile(99))) +
         ",\"max\":" + std::to_string(max) +
         "},\"phase_max_us\":{\"open\":300,\"write\":500,\"close\":200},\"histogram_us\":[" +
         buckets + "]}\n";
}

// cause: empty for null.
inline std::string endLine(const std::string& workstation, Micros time, const std::string& ending,
                           const std::string& cause = "", int status = 0,
                           std::uint64_t passesCompleted = 0) {
  return "{\"type\":\"end\",\"workstation\":\"" + workstation + "\",\"time\":\"" +
         recordTimeText(time) + "\",\"ending\":\"" + ending +
         "\",\"status\":" + std::to_string(status) +
         ",\"passes_completed\":" + std::to_string(passesCompleted) +
         ",\"cause\":" + (cause.empty() ? std::string("null") : "\"" + cause + "\"") + "}\n";
}

// The line as the reader takes it: without its newline.
inline std::string withoutNewline(std::string line) {
  line.pop_back();
  return line;
}

}  // namespace tav49
