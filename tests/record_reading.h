// Reading a run record in the end-to-end tests, as any reader of the format would: lines
// of JSON objects whose fields are found by name.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace tav49 {

struct Record {
  std::vector<std::string> lines;  // without their "\n"
  bool endsWithNewline = true;     // false: the last line is torn
};

inline Record readRecord(const std::string& path) {
  Record record;
  const std::string bytes = readFile(path);
  record.endsWithNewline = bytes.empty() || bytes.back() == '\n';
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    record.lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return record;
}

// The raw value of a field: a number, null, or a string with its quotes.
inline std::string rawField(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = line.find(key);
  if (at == std::string::npos) return {};
  const auto begin = at + key.size();
  if (line[begin] == '"') return line.substr(begin, line.find('"', begin + 1) - begin + 1);
  return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

inline std::string textField(const std::string& line, const std::string& name) {
  const std::string raw = rawField(line, name);
  return raw.size() >= 2 && raw.front() == '"' ? raw.substr(1, raw.size() - 2) : std::string();
}

inline long long numberField(const std::string& line, const std::string& name) {
  const std::string raw = rawField(line, name);
  return raw.empty() ? -1 : std::atoll(raw.c_str());
}

// An ISO 8601 UTC time with microseconds, in seconds since the epoch.
inline double secondsOf(const std::string& iso) {
  tm fields{};
  if (iso.size() != 27 || strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%S", &fields) == nullptr) return -1;
  return static_cast<double>(timegm(&fields)) + std::atof(iso.c_str() + 19);
}

inline std::vector<std::string> linesOfType(const Record& record, const std::string& type) {
  std::vector<std::string> found;
  for (const std::string& line : record.lines) {
    if (textField(line, "type") == type) found.push_back(line);
  }
  return found;
}

// The sum of the interval lines' passes; each interval checked on the way: a second long,
// later than the one before, its histogram counting its passes, min <= p50 <= p90 <= p99 <=
// max.
inline long long intervalPasses(const Record& record) {
  long long total = 0;
  double previousStart = -1;
  for (const std::string& line : linesOfType(record, "interval")) {
    const double start = secondsOf(textField(line, "start"));
    EXPECT_EQ(secondsOf(textField(line, "end")) - start, 1.0) << line;
    EXPECT_EQ(start, static_cast<double>(static_cast<long long>(start))) << line;
    EXPECT_GT(start, previousStart) << line;
    previousStart = start;
    const long long passes = numberField(line, "passes");
    EXPECT_GT(passes, 0) << line;
    long long counted = 0;
    const std::string histogram = line.substr(line.find("\"histogram_us\":["));
    for (std::size_t at = histogram.find("[["); at != std::string::npos;) {
      const auto comma = histogram.find(',', at);
      counted += std::atoll(histogram.c_str() + comma + 1);
      at = histogram.find(",[", comma);
      if (at != std::string::npos) ++at;
    }
    EXPECT_EQ(counted, passes) << line;
    long long previous = 0;
    for (const char* name : {"min", "p50", "p90", "p99", "max"}) {
      const long long value = numberField(line, name);
      EXPECT_GE(value, previous) << name << " in " << line;
      previous = value;
    }
    total += passes;
  }
  return total;
}

// A record of one run: a start line first, an end line last, every line whole.
inline void expectOneRun(const Record& record, const std::string& workstation) {
  EXPECT_TRUE(record.endsWithNewline) << "a torn last line";
  ASSERT_GE(record.lines.size(), 2u);
  const std::string& start = record.lines.front();
  EXPECT_EQ(textField(start, "type"), "start") << start;
  EXPECT_EQ(textField(start, "workstation"), workstation) << start;
  EXPECT_EQ(textField(start, "version"), "4.9") << start;
  EXPECT_EQ(textField(start, "histogram"), "log-linear-8bit-us") << start;
  EXPECT_EQ(textField(record.lines.back(), "type"), "end") << record.lines.back();
  for (const std::string& line : record.lines) {
    EXPECT_EQ(textField(line, "workstation"), workstation) << line;
    EXPECT_TRUE(line.starts_with("{\"type\":\"") && line.ends_with("}")) << line;
  }
}

}  // namespace tav49
