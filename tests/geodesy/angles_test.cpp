#include "geodesy/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace geodesy {
namespace {

struct SplitCase {
  double v;
  DmsAngle dms;
  double secondsTolerance;  // 0: exact
};
const SplitCase SplitCases[] = {
    {36.5, {36, 30, 0.0}, 0.0},
    // No carry: the seconds stay just below 60.
    {35.999999999, {35, 59, 59.9999964}, 1e-6},
    // Truncation toward zero, not downward.
    {-36.5, {-36, -30, 0.0}, 0.0},
    // Beyond 32-bit range: an integer cast would truncate wrongly.
    {3e9 + 0.25, {3e9, 15, 0.0}, 0.0},
};

TEST(DegreesToDmsTest, SplitsIntoWholeDegreesWholeMinutesAndSeconds) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(c.v);
    const DmsAngle dms = DegreesToDms(c.v);
    EXPECT_EQ(dms.degrees, c.dms.degrees);
    EXPECT_EQ(dms.minutes, c.dms.minutes);
    EXPECT_NEAR(dms.seconds, c.dms.seconds, c.secondsTolerance);
    EXPECT_EQ(DmsToDegrees(dms), c.v);
  }
}

TEST(DegreesToDmsTest, NonFiniteValuesPassThrough) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(DegreesToDms(Inf).degrees, Inf);
  EXPECT_EQ(DegreesToDms(-Inf).degrees, -Inf);
  const DmsAngle nan = DegreesToDms(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(nan.degrees));
  EXPECT_TRUE(std::isnan(nan.minutes));
  EXPECT_TRUE(std::isnan(nan.seconds));
  EXPECT_TRUE(std::isnan(DmsToDegrees(nan)));
}

}  // namespace
}  // namespace geodesy
