// A fleet as tav49-report reads it, for tests: each record a file of its own (WS1, WS2, ...),
// read whole.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/fleet.h"
#include "report/record_stream.h"

namespace tav49 {

inline void feed(RecordSink& sink, const std::vector<std::string>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    RecordStream stream("WS" + std::to_string(i + 1), "4.9", sink,
                        [](const std::string& m) { ADD_FAILURE() << m; });
    stream.feed(records[i]);
    stream.finish();
  }
}

inline Fleet fleetOf(const std::vector<std::string>& records) {
  Fleet fleet;
  feed(fleet, records);
  return fleet;
}

}  // namespace tav49
