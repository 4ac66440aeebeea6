// A start line kept until the record has one: a run that ends at once before its first
// pass (a signal during the wait for its start time) writes it from the signal handler just
// before its end line, timed at that ending. Nothing is allocated after hold, so the
// handler may take it.
#pragma once

#include <cstddef>
#include <string_view>

#include "record/record_lines.h"

namespace tav49 {

class PendingStartLine {
 public:
  static constexpr std::size_t kCapacity = 8192;

  // Keeps a start line as startLine makes it; one too long for it is not kept.
  void hold(std::string_view line) {
    const std::size_t time = line.rfind(kTimeField);
    size_ = 0;
    if (line.size() > kCapacity || time == std::string_view::npos) return;
    for (std::size_t i = 0; i < line.size(); ++i) data_[i] = line[i];
    timeAt_ = time + kTimeField.size();
    size_ = line.size();
  }
  void drop() { size_ = 0; }
  bool held() const { return size_ > 0; }
  // The line kept, its time set to time. Async-signal-safe.
  std::string_view timedAt(UtcTime time) {
    putIsoTime(data_ + timeAt_, time);
    return {data_, size_};
  }

 private:
  // The last one: a string field before it may hold these bytes only escaped.
  static constexpr std::string_view kTimeField = ",\"time\":\"";
  char data_[kCapacity];
  std::size_t size_ = 0;
  std::size_t timeAt_ = 0;
};

}  // namespace tav49
