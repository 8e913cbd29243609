#include "geodesy/datum_shift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "geodesy/datum_field.h"
#include "geodesy/ellipsoid.h"
#include "geodesy/plane_to_geographic.h"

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
TEST(TranslateGeocentricTest, NoTranslationGivesThePointBack) {
  const GeocentricTranslation none{0, 0, 0};
  for (const Ellipsoid& ellipsoid : {Bessel, Wgs84}) {
    for (double latitude = -89.5; latitude <= 89.5; latitude += 3.25) {
      for (double longitude : {-179.0, -45.5, 0.0, 36.25, 139.75, 181.0}) {
        SCOPED_TRACE(testing::Message() << latitude << ' ' << longitude);
        const GeoPoint r = TranslateGeocentric({latitude, longitude}, ellipsoid,
                                               none, ellipsoid);
        EXPECT_NEAR(r.latitude, latitude, 1e-12);
        EXPECT_NEAR(r.longitude, longitude, 1e-12);
      }
    }
  }
}

// Translations whose effect follows from the geometry alone, on the
// equator at longitude 0 (the X axis) and at the north pole.
TEST(TranslateGeocentricTest, SimpleGeometry) {
  const double a = Wgs84.a;
  const double b = Wgs84.b;
  struct Case {
    const char* name;
    GeoPoint point;
    GeocentricTranslation t;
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
    const GeoPoint r = TranslateGeocentric(c.point, Wgs84, c.t, Wgs84);
    EXPECT_NEAR(r.latitude, c.expected.latitude, 1e-12);
    EXPECT_NEAR(r.longitude, c.expected.longitude, 1e-12);
  }
  // Northwards at the equator the normal turns by the ratio of the move to
  // the meridian's radius of curvature there, b² / a.
  const GeoPoint r = TranslateGeocentric({0, 0}, Wgs84, {0, 0, 10}, Wgs84);
  EXPECT_NEAR(r.latitude, Degrees(10.0 / (b * b / a)), 1e-12);
  EXPECT_EQ(r.longitude, 0.0);
}

// The Tokyo datum lies south-east of WGS 84 in Japan: a point moves 10″ to
// 15″ north and about as far west, some 400 to 500 m.
TEST(TokyoToWgs84HelmertTest, MovesNorthWestBySomeHundredsOfMetres) {
  for (GeoPoint p : {GeoPoint{24.3, 123.8}, GeoPoint{35.6, 139.7},
                     GeoPoint{43.1, 141.3}, GeoPoint{27.1, 142.2}}) {
    SCOPED_TRACE(testing::Message() << p.latitude << ' ' << p.longitude);
    const GeoPoint r = TokyoToWgs84Helmert(p);
    const double north = (r.latitude - p.latitude) * 3600.0;
    const double east = (r.longitude - p.longitude) * 3600.0;
    EXPECT_GT(north, 5.0);
    EXPECT_LT(north, 20.0);
    EXPECT_LT(east, -5.0);
    EXPECT_GT(east, -20.0);
  }
}

// Damaged vertices: nothing traps, nothing hangs, the point becomes NaN.
TEST(TokyoToWgs84HelmertTest, NonFiniteGivesNaN) {
  const GeoPoint cases[] = {{NaN, 140}, {36, NaN},   {Inf, 140},
                            {36, Inf},  {-Inf, 140}, {36, -Inf}};
  for (const GeoPoint& p : cases) {
    SCOPED_TRACE(testing::Message() << p.latitude << ' ' << p.longitude);
    const GeoPoint r = TokyoToWgs84Helmert(p);
    EXPECT_TRUE(std::isnan(r.latitude));
    EXPECT_TRUE(std::isnan(r.longitude));
  }
}

// Given the sines and cosines a conversion has (ZoneConverter::
// ConvertWithTrig), the shift agrees with the library's way far below the
// written 1e-7 degree: the inputs differ by an ulp or two at most, and the
// result is a change of a smooth function of them. Over every zone, up to
// 300 km from the origin.
TEST(GeocentricShiftTest, GivenSinesAndCosinesAgreesWithTheLibrarysWay) {
  const GeocentricShift shift = GeocentricShift::TokyoToWgs84();
  const std::string datum = DatumField("TOKYO");
  double largest = 0.0;
  for (ZoneNumber zone = FirstZone; zone <= LastZone; ++zone) {
    const ZoneConverter converter(zone, datum);
    for (double x = -300000; x <= 300000; x += 37500) {
      for (double y = -300000; y <= 300000; y += 23077) {
        const ConvertedVertex v = converter.ConvertWithTrig({x, y});
        const GeoPoint point{DmsToDegrees(v.dms.latitude),
                             DmsToDegrees(v.dms.longitude)};
        const GeoPoint library = shift.Shift(point);
        const GeoPoint given = shift.Shift(point, v.latitude, v.longitude);
        largest =
            std::max({largest, std::fabs(given.latitude - library.latitude),
                      std::fabs(given.longitude - library.longitude)});
        const GeoPoint reference = TokyoToWgs84Helmert(point);
        EXPECT_EQ(library.latitude, reference.latitude);
        EXPECT_EQ(library.longitude, reference.longitude);
      }
    }
  }
  EXPECT_LE(largest, 1e-13);
}

}  // namespace
}  // namespace geodesy
