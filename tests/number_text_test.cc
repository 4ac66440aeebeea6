#include "screen/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/failure.h"

namespace tav49 {
namespace {

struct TextCase {
  float value;
  const char* text;
};

TEST(NumberText, ShowsTheExamples) {
  const std::vector<TextCase> cases = {
      {1, " 1"},
      {16777216, " 16777216"},
      {0, " 0"},
      {-3, "-3"},
      {105, " 105"},
      {0.5f, " .5"},
      {1.5f, " 1.5"},
      {0.0625f, " 6.25E-002"},
      // The real nearest to 0.1 is 0.100000001490116119384765625.
      {0.1f, " .1000000014901161"},
      {-0.0f, " 0"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

// 10 to the power 16 itself is the first whole number in exponent notation. A
// single-precision real cannot hold it: the nearest one is 10000000272564224, and its
// digits are what shows.
TEST(NumberText, TenToThePowerSixteenShowsTheValueHeld) {
  EXPECT_EQ(numberText(1e16), " 1E+016");
  EXPECT_EQ(numberText(1e16f), " 1.000000027256422E+016");
  EXPECT_EQ(numberText(9999999999999998.0), " 9999999999999998");
}

TEST(NumberText, ShowsTheEdges) {
  const std::vector<TextCase> cases = {
      // Whole numbers: plain digits below 1E16, zeros kept.
      {100, " 100"},
      {1e10f, " 10000000000"},
      {9007199254740992.0f, " 9007199254740992"},         // 2^53, 16 digits
      {9999999198822400.0f, " 9999999198822400"},         // the largest real below 1E16
      {18014398509481984.0f, " 1.801439850948198E+016"},  // 2^54, 17 digits
      {1e17f, " 9.999999843067494E+016"},
      {std::numeric_limits<float>::max(), " 3.402823466385289E+038"},
      // Fixed notation from .1 up, with the fraction cut at the 16th digit.
      {1234567.5f, " 1234567.5"},
      {10.25f, " 10.25"},
      {123.456f, " 123.4560012817383"},
      {2.0f / 3.0f, " .6666666865348816"},
      {0.3f, " .300000011920929"},  // rounding up leaves a zero that is removed
      // Ties at the 17th digit go to the even 16th digit.
      {1.0000152587890625f, " 1.000015258789062"},
      {1.0000457763671875f, " 1.000045776367188"},
      // Below .1: exponent notation with a two-digit exponent in three places.
      {0.099999994f, " 9.999999403953552E-002"},
      {0.0009765625f, " 9.765625E-004"},
      {std::numeric_limits<float>::min(), " 1.175494350822288E-038"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298464324817E-045"},
      // Negative values: a minus sign in the sign column, no zero before the point.
      {-0.5f, "-.5"},
      {-0.75f, "-.75"},
      {-1.5f, "-1.5"},
      {-0.0625f, "-6.25E-002"},
      {-16777216, "-16777216"},
      {-1e17f, "-9.999999843067494E+016"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, HasNoTextForAValueThatIsNotFinite) {
  for (float value :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    try {
      numberText(value);
      ADD_FAILURE() << "no failure for " << value;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kNumericOverflow) << value;
    }
  }
}

struct RoundCase {
  float value;
  int result;  // ignored when it overflows
  bool overflows;
};

TEST(RoundToInteger, RoundsToNearestWithTiesToEven) {
  const std::vector<RoundCase> cases = {
      {22.5f, 22, false},
      {23.5f, 24, false},
      {-0.5f, 0, false},
      {0.5f, 0, false},
      {1.5f, 2, false},
      {-1.5f, -2, false},
      {2.5f, 2, false},
      {22.4f, 22, false},
      {22.6f, 23, false},
      {-22.6f, -23, false},
      {45, 45, false},
      {32767.4f, 32767, false},
      {32766.5f, 32766, false},
      {32767.5f, 0, true},
      {32768, 0, true},
      {-32768, -32768, false},
      {-32768.5f, -32768, false},  // halfway: the even one is inside the range
      {-32768.6f, 0, true},
      {-32769, 0, true},
      {1e10f, 0, true},
      {std::numeric_limits<float>::quiet_NaN(), 0, true},
      {std::numeric_limits<float>::infinity(), 0, true},
      {-std::numeric_limits<float>::infinity(), 0, true},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.value);
    if (!c.overflows) {
      EXPECT_EQ(roundToInteger(c.value), c.result);
      continue;
    }
    try {
      roundToInteger(c.value);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kNumericOverflow);
    }
  }
}

}  // namespace
}  // namespace tav49
