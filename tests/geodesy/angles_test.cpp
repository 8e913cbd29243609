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

// Turned by series from a nearby angle's sine and cosine, the results stay
// within two ulps of the library's at every base and offset up to 1/16 (a
// wrong sign or coefficient of a series term shows at the larger offsets);
// beyond it, and for NaN, they are the library's own.
TEST(SinCosNearTest, AgreesWithTheLibrary) {
  const double bases[] = {
      0.0, 0.35, 0.6283185307179586, 0.8, 1.5, 2.440552070705404, 2.7, -1.0};
  const double offsets[] = {0.0,    1e-12, -3e-9, 2.5e-5, -7e-4,  0.004,
                            -0.013, 0.031, -0.05, 0.0625, -0.0625};
  for (double base : bases) {
    for (double offset : offsets) {
      // The offset as the sum gives it: what the converter passes.
      const double angle = base + offset;
      const double exact = angle - base;
      SCOPED_TRACE(testing::Message() << base << " + " << exact);
      const SinCos r =
          SinCosNear(angle, SinCos{std::sin(base), std::cos(base)}, exact);
      EXPECT_NEAR(r.sin, std::sin(angle), 2.3e-16);
      EXPECT_NEAR(r.cos, std::cos(angle), 2.3e-16);
    }
    for (double offset : {0.0626, -0.2, 3.0}) {
      const double angle = base + offset;
      const SinCos r = SinCosNear(angle, SinCos{std::sin(base), std::cos(base)},
                                  angle - base);
      EXPECT_EQ(r.sin, std::sin(angle));
      EXPECT_EQ(r.cos, std::cos(angle));
    }
  }
  const SinCos nan =
      SinCosNear(std::numeric_limits<double>::quiet_NaN(), SinCos{0.0, 1.0},
                 std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(nan.sin));
  EXPECT_TRUE(std::isnan(nan.cos));
}

}  // namespace
}  // namespace geodesy
