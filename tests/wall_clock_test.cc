// The clock of either system: one reading's text and date are the local time of its epoch
// seconds, and the microseconds agree with the C library's clock.
#include "host/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tav49 {
namespace {

TEST(WallClock, TheTextAndTheDateAreTheLocalTimeOfTheEpochSeconds) {
  const ClockReading reading = readWallClock();
  EXPECT_LE(std::abs(reading.epochSeconds - static_cast<std::int64_t>(time(nullptr))), 2);
  const time_t second = static_cast<time_t>(reading.epochSeconds);
  tm local{};
#ifdef _WIN32
  ASSERT_EQ(localtime_s(&local, &second), 0);
#else
  ASSERT_NE(localtime_r(&second, &local), nullptr);
#endif
  char text[16];
  strftime(text, sizeof text, "%H:%M:%S", &local);
  EXPECT_EQ(reading.text, text);
  strftime(text, sizeof text, "%m-%d-%Y", &local);
  EXPECT_EQ(reading.date, text);
  EXPECT_LE(std::abs(realtimeMicros() / 1'000'000 - reading.epochSeconds), 2);
}

}  // namespace
}  // namespace tav49
