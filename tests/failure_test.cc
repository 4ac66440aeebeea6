// The failure's texts: the cause the run record keeps and the line standard error gets.
#include "base/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav49 {
namespace {

TEST(Failure, CauseAndLineTellTheNumberTheReasonAndTheOperation) {
  struct Case {
    Failure failure;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {Failure(28, "No space left on device", "write WS13"),
       "error 28: No space left on device (write WS13)"},
      {Failure(kNumericOverflow, "numeric overflow"), "error 6: numeric overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    EXPECT_EQ(c.failure.cause(), c.cause);
    EXPECT_EQ(c.failure.line(), "Tav49: " + c.cause + "\n");
  }
}

}  // namespace
}  // namespace tav49
