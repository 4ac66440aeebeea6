// A record's times written back as the record writes them: one writer in turn over times
// that repeat, go on within a day, cross midnight, lie before 1970 or past the year 9999.
#include "report/record_time.h"

#include <gtest/gtest.h>

namespace tav49 {
namespace {

TEST(RecordTimeWriter, WritesEachTimeAsTheRecordDoesWhateverCameBefore) {
  const struct {
    Micros time;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000000Z"},
      {0, "1970-01-01T00:00:00.000000Z"},  // the same again
      {1, "1970-01-01T00:00:00.000001Z"},
      {999'999, "1970-01-01T00:00:00.999999Z"},
      {1'798'048'201'123'456, "2026-12-23T17:50:01.123456Z"},
      {1'798'048'202'123'456, "2026-12-23T17:50:02.123456Z"},
      {1'798'070'399'999'999, "2026-12-23T23:59:59.999999Z"},
      {1'798'070'400'000'000, "2026-12-24T00:00:00.000000Z"},
      {1'798'048'201'000'000, "2026-12-23T17:50:01.000000Z"},  // back a day
      {-1, "1969-12-31T23:59:59.999999Z"},
      {-86'400'000'000, "1969-12-31T00:00:00.000000Z"},
      {253'402'300'800'000'000, "10000-01-01T00:00:00.000000Z"},
  };
  RecordTimeWriter writer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    char text[RecordTimeWriter::kMaxBytes];
    EXPECT_EQ(std::string(text, writer.put(text, c.time)), c.text);
    EXPECT_EQ(recordTimeText(c.time), c.text);
  }
}

}  // namespace
}  // namespace tav49
