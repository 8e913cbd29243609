#include "geodesy/geocentric_translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geodesy/ellipsoid.h"

namespace geodesy {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const Ellipsoid Bessel =
    MakeEllipsoid(BesselSemiMajorAxis, BesselInverseFlattening);
const Ellipsoid Wgs84 =
    MakeEllipsoid(Wgs84SemiMajorAxis, Wgs84InverseFlattening);

double Degrees(double radians) { return (radians * 180.0) / std::numbers::pi; }

// No translation between one ellipsoid and itself: the way to geocentric
// coordinates and back must give the point again, at every latitude (a sign
// or a factor wrong in either direction shows here).
TEST(GeocentricTranslationTest, NoOffsetGivesThePointBack) {
  for (const Ellipsoid& ellipsoid : {Bessel, Wgs84}) {
    const GeocentricTranslation none(ellipsoid, {0, 0, 0}, ellipsoid);
    for (double latitude = -89.5; latitude <= 89.5; latitude += 3.25) {
      for (double longitude : {-179.0, -45.5, 0.0, 36.25, 139.75, 181.0}) {
        SCOPED_TRACE(testing::Message() << latitude << ' ' << longitude);
        const GeoPoint r = none.Apply({latitude, longitude});
        EXPECT_NEAR(r.latitude, latitude, 1e-12);
        EXPECT_NEAR(r.longitude, longitude, 1e-12);
      }
    }
  }
}

// Translations whose effect follows from the geometry alone, on the
// equator at longitude 0 (the X axis) and at the north pole.
TEST(GeocentricTranslationTest, SimpleGeometry) {
  const double a = Wgs84.a;
  const double b = Wgs84.b;
  struct Case {
    const char* name;
    GeoPoint point;
    GeocentricOffset t;
    GeoPoint expected;
  };
  const Case cases[] = {
      // Along the normal: the point rises and stays where it is.
      {"up at the equator", {0, 0}, {100, 0, 0}, {0, 0}},
      {"up at the pole", {90, 30}, {0, 0, 100}, {90, 30}},
      // Eastwards at the equator: the angle at the centre.
      {"east at the equator",
       {0, 0},
       {0, 100, 0},
       {0, Degrees(std::atan2(100.0, a))}},
      // Angles of 10⁻³ radian and more are no longer taken by the series.
      {"far east at the equator",
       {0, 0},
       {0, 6000, 0},
       {0, Degrees(std::atan2(6000.0, a))}},
      {"farther east at the equator",
       {0, 0},
       {0, 7000, 0},
       {0, Degrees(std::atan2(7000.0, a))}},
      {"west at longitude 90",
       {0, 90},
       {100, 0, 0},
       {0, 90 - Degrees(std::atan2(100.0, a))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GeoPoint r = GeocentricTranslation(Wgs84, c.t, Wgs84).Apply(c.point);
    EXPECT_NEAR(r.latitude, c.expected.latitude, 1e-12);
    EXPECT_NEAR(r.longitude, c.expected.longitude, 1e-12);
  }
  // Northwards at the equator the normal turns by the ratio of the move to
  // the meridian's radius of curvature there, b² / a.
  const GeoPoint r =
      GeocentricTranslation(Wgs84, {0, 0, 10}, Wgs84).Apply({0, 0});
  EXPECT_NEAR(r.latitude, Degrees(10.0 / (b * b / a)), 1e-12);
  EXPECT_EQ(r.longitude, 0.0);
}

// Damaged points: nothing traps, nothing hangs, the point becomes NaN.
TEST(GeocentricTranslationTest, NonFiniteGivesNaN) {
  const GeocentricTranslation translation =
      GeocentricTranslation::TokyoToWgs84();
  const GeoPoint cases[] = {{NaN, 140}, {36, NaN},   {Inf, 140},
                            {36, Inf},  {-Inf, 140}, {36, -Inf}};
  for (const GeoPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.latitude << ' ' << p.longitude);
    const GeoPoint r = translation.Apply(p);
    EXPECT_TRUE(std::isnan(r.latitude));
    EXPECT_TRUE(std::isnan(r.longitude));
  }
}

}  // namespace
}  // namespace geodesy
