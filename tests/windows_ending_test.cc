// The exit status of each console control event, the same numbers as the POSIX signals.
#include "host/windows_ending.h"

#include <gtest/gtest.h>

namespace tav49 {
namespace {

TEST(WindowsEnding, EachEventEndsWithItsStatus) {
  EXPECT_EQ(ending::statusOfEvent(CTRL_C_EVENT), 130);
  EXPECT_EQ(ending::statusOfEvent(CTRL_BREAK_EVENT), 130);
  EXPECT_EQ(ending::statusOfEvent(CTRL_CLOSE_EVENT), 129);
  EXPECT_EQ(ending::statusOfEvent(CTRL_LOGOFF_EVENT), 129);
  EXPECT_EQ(ending::statusOfEvent(CTRL_SHUTDOWN_EVENT), 129);
  EXPECT_EQ(ending::statusOfEvent(3), 0);  // no event of Windows: not ours
}

}  // namespace
}  // namespace tav49
