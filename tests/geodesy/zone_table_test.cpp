#include "geodesy/zone_table.h"

#include <gtest/gtest.h>

namespace geodesy {
namespace {

// Exact bits: λ₀ formed as degrees · (π / 180) would differ in the last place.
TEST(ZoneOriginRadiansTest, Zone9IsExact) {
  const ZoneOriginAngles origin = ZoneOriginRadians(9);
  EXPECT_EQ(origin.phi0, 0.6283185307179586);
  EXPECT_EQ(origin.lambda0, 2.440552070705404);
}

}  // namespace
}  // namespace geodesy
