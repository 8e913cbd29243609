#include "geodesy/plane_to_geographic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geodesy/datum_field.h"

namespace geodesy {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const char* const Datums[] = {"TOKYO", "JGD2000"};

double Degrees(double radians) { return (radians * 180.0) / Pi; }

bool SameBits(const DmsAngle& lhs, const DmsAngle& rhs) {
  return std::memcmp(&lhs, &rhs, sizeof lhs) == 0;
}

// Reference points of the inverse projection, in decimal degrees after
// DmsToDegrees, agreeing to 1e-8 degree.
struct ReferenceCase {
  ZoneNumber zone;
  const char* datum;
  PlaneRectPoint p;
  GeoPoint expected;
};
const ReferenceCase ReferenceCases[] = {
    {9, "JGD2000", {0, 0}, {35.999999999, 139.833333333}},
    {9, "JGD2000", {10000, 20000}, {36.089925913, 140.055426552}},
    // Same vertex, other ellipsoid: the difference is the ellipsoid's alone.
    {9, "TOKYO", {10000, 20000}, {36.089935445, 140.055453116}},
    {2, "JGD2000", {-100000, 50000}, {32.097060150, 131.529747356}},
    {13, "JGD2000", {150000, -80000}, {45.345398599, 143.229120405}},
    {16, "TOKYO", {-50000, -120000}, {25.543713381, 122.805780224}},
};

TEST(PlaneToGeographicTest, MatchesReferencePoints) {
  for (const ReferenceCase& c : ReferenceCases) {
    SCOPED_TRACE(testing::Message() << "zone " << c.zone << ' ' << c.datum
                                    << " x " << c.p.x << " y " << c.p.y);
    const GeographicDms r = PlaneToGeographic(c.p, c.zone, DatumField(c.datum));
    EXPECT_NEAR(DmsToDegrees(r.latitude), c.expected.latitude, 1e-8);
    EXPECT_NEAR(DmsToDegrees(r.longitude), c.expected.longitude, 1e-8);
  }
}

// Zone 9 origin: the footpoint series falls about 1e-9 degree short of 36°,
// so the latitude splits as 35° 59′ 59.99999626″ (written 36.0000000).
TEST(PlaneToGeographicTest, SplitsIntoDegreesMinutesSeconds) {
  const GeographicDms origin = PlaneToGeographic({0, 0}, 9, "JGD2000");
  EXPECT_EQ(origin.latitude.degrees, 35);
  EXPECT_EQ(origin.latitude.minutes, 59);
  EXPECT_NEAR(origin.latitude.seconds, 59.99999626, 1e-8);

  const GeographicDms r = PlaneToGeographic({10000, 20000}, 9, "JGD2000");
  EXPECT_EQ(r.latitude.degrees, 36);
  EXPECT_EQ(r.latitude.minutes, 5);
  EXPECT_NEAR(r.latitude.seconds, 23.7332852, 1e-7);
  EXPECT_EQ(r.longitude.degrees, 140);
  EXPECT_EQ(r.longitude.minutes, 3);
  EXPECT_NEAR(r.longitude.seconds, 19.5355856, 1e-7);
}

// Published zone origins, decimal degrees.
const GeoPoint PublishedOrigins[] = {
    {33, 129.5},
    {33, 131},
    {36, 132 + 10 / 60.0},
    {33, 133.5},
    {36, 134 + 20 / 60.0},
    {36, 136},
    {36, 137 + 10 / 60.0},
    {36, 138.5},
    {36, 139 + 50 / 60.0},
    {40, 140 + 50 / 60.0},
    {44, 140.25},
    {44, 142.25},
    {44, 144.25},
    {26, 142},
    {26, 127.5},
    {26, 124},
    {26, 131},
    {20, 136},
    {26, 154},
};

// Catches a mistyped row of the zone table, and checks that the footpoint
// series inverts the meridian arc at every origin latitude (to 2e-11 radian,
// about 1.2e-9 degree).
TEST(PlaneToGeographicTest, EveryZoneOriginMapsToItself) {
  for (const char* datum : Datums) {
    for (ZoneNumber zone = FirstZone; zone <= LastZone; ++zone) {
      SCOPED_TRACE(testing::Message() << "zone " << zone << ' ' << datum);
      const GeoPoint& expected = PublishedOrigins[zone - 1];
      const GeographicDms r = PlaneToGeographic({0, 0}, zone, datum);
      EXPECT_NEAR(DmsToDegrees(r.latitude), expected.latitude, 1.5e-9);
      EXPECT_NEAR(DmsToDegrees(r.longitude), expected.longitude, 1e-12);
    }
  }
}

// On the central meridian every longitude term vanishes and every latitude
// term carries Y², so λ = λ₀ and φ = φ₁ exactly.
TEST(PlaneToGeographicTest, CentralMeridianGivesOriginLongitudeExactly) {
  const double northings[] = {-150000, -1234.5, 0, 0.001, 98765.4321, 150000};
  for (const char* datum : Datums) {
    const Ellipsoid ellipsoid = SelectEllipsoid(datum);
    for (ZoneNumber zone = FirstZone; zone <= LastZone; ++zone) {
      const ZoneOriginAngles origin = ZoneOriginRadians(zone);
      const double s0 = MeridianArcLength(origin.phi0, ellipsoid);
      for (double x : northings) {
        for (double y : {0.0, -0.0}) {
          SCOPED_TRACE(testing::Message() << "zone " << zone << ' ' << datum
                                          << " x " << x << " y " << y);
          const GeographicDms r = PlaneToGeographic({x, y}, zone, datum);
          EXPECT_TRUE(
              SameBits(r.longitude, DegreesToDms(Degrees(origin.lambda0))));
          EXPECT_TRUE(SameBits(
              r.latitude,
              DegreesToDms(Degrees(FootpointLatitude(x, s0, ellipsoid)))));
        }
      }
    }
  }
}

// Meridian quadrants from the ellipsoids' published constants: GRS80
// 10001965.7293 m, Bessel 1841 10000855.7644 m.
TEST(MeridianArcLengthTest, ZeroAtTheEquatorQuadrantAtThePole) {
  struct QuadrantCase {
    const char* datum;
    double quadrant;
  };
  const QuadrantCase cases[] = {{"JGD2000", 10001965.7293},
                                {"TOKYO", 10000855.7644}};
  for (const QuadrantCase& c : cases) {
    SCOPED_TRACE(c.datum);
    const Ellipsoid ellipsoid = SelectEllipsoid(c.datum);
    EXPECT_EQ(MeridianArcLength(0.0, ellipsoid), 0.0);
    EXPECT_NEAR(MeridianArcLength(Pi / 2, ellipsoid), c.quadrant, 1e-3);
    EXPECT_EQ(MeridianArcLength(-0.7, ellipsoid),
              -MeridianArcLength(0.7, ellipsoid));
  }
}

// The footpoint series inverts the meridian arc from 0° to 50° latitude to
// within 3e-11 radian, whatever origin the northing is measured from.
TEST(FootpointLatitudeTest, InvertsMeridianArcLength) {
  for (const char* datum : Datums) {
    const Ellipsoid ellipsoid = SelectEllipsoid(datum);
    for (double originDegrees : {0.0, 20.0, 36.0, 44.0}) {
      const double s0 = MeridianArcLength(originDegrees * Pi / 180, ellipsoid);
      for (double degrees = 0; degrees <= 50; degrees += 0.25) {
        SCOPED_TRACE(testing::Message() << datum << " origin " << originDegrees
                                        << " latitude " << degrees);
        const double phi = degrees * Pi / 180;
        const double x =
            CentralScaleFactor * (MeridianArcLength(phi, ellipsoid) - s0);
        EXPECT_NEAR(FootpointLatitude(x, s0, ellipsoid), phi, 3e-11);
      }
    }
  }
}

// Forward transverse Mercator by Krüger's series in the third flattening n,
// through n⁶ (C. F. F. Karney, "Transverse Mercator with an accuracy of a few
// nanometers", J. Geodesy 85 (2011), eqs. 7–9 and 35): an independent
// formulation, accurate to nanometres within a zone. Returns metres at unit
// scale, northing from the equator and easting from the central meridian.
class KruegerForward {
 public:
  explicit KruegerForward(const Ellipsoid& ellipsoid) {
    const double f = ellipsoid.f;
    const double n = f / (2 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    e_ = std::sqrt(f * (2 - f));
    rectifyingRadius_ =
        ellipsoid.a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
    alpha_[0] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 -
                127 * n5 / 288 + 7891 * n6 / 37800;
    alpha_[1] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 -
                1983433 * n6 / 1935360;
    alpha_[2] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 +
                167603 * n6 / 181440;
    alpha_[3] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
    alpha_[4] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
    alpha_[5] = 212378941 * n6 / 319334400;
  }

  PlaneRectPoint Project(double phi, double dLambda) const {
    const double tau = std::tan(phi);
    const double sigma =
        std::sinh(e_ * std::atanh(e_ * tau / std::hypot(1.0, tau)));
    const double tauPrime =
        tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
    const double xiPrime = std::atan2(tauPrime, std::cos(dLambda));
    const double etaPrime =
        std::asinh(std::sin(dLambda) / std::hypot(tauPrime, std::cos(dLambda)));
    double xi = xiPrime;
    double eta = etaPrime;
    for (int j = 1; j <= 6; ++j) {
      xi += alpha_[j - 1] * std::sin(2 * j * xiPrime) *
            std::cosh(2 * j * etaPrime);
      eta += alpha_[j - 1] * std::cos(2 * j * xiPrime) *
             std::sinh(2 * j * etaPrime);
    }
    return {rectifyingRadius_ * xi, rectifyingRadius_ * eta};
  }

 private:
  double e_;
  double rectifyingRadius_;
  double alpha_[6];
};

// Inverse then forward returns the vertex over the whole 150 km square of
// every zone. The floor is the footpoint series' 2e-11 radian (0.13 mm) in x;
// y comes back to well under a micrometre. A wrong coefficient of the Y³ to
// Y⁷ terms shows here long before it shows in seven decimals.
TEST(PlaneToGeographicTest, RoundTripsThroughAnIndependentForwardProjection) {
  for (const char* datum : Datums) {
    const KruegerForward forward(SelectEllipsoid(datum));
    for (ZoneNumber zone = FirstZone; zone <= LastZone; ++zone) {
      const ZoneOriginAngles origin = ZoneOriginRadians(zone);
      const double originNorthing = forward.Project(origin.phi0, 0).x;
      for (double x = -150000; x <= 150000; x += 25000) {
        for (double y = -150000; y <= 150000; y += 25000) {
          SCOPED_TRACE(testing::Message() << "zone " << zone << ' ' << datum
                                          << " x " << x << " y " << y);
          const GeographicDms r = PlaneToGeographic({x, y}, zone, datum);
          const PlaneRectPoint back = forward.Project(
              DmsToDegrees(r.latitude) * Pi / 180,
              DmsToDegrees(r.longitude) * Pi / 180 - origin.lambda0);
          EXPECT_NEAR(CentralScaleFactor * (back.x - originNorthing), x,
                      2.5e-4);
          EXPECT_NEAR(CentralScaleFactor * back.y, y, 1e-6);
        }
      }
    }
  }
}

TEST(PlaneToGeographicTest, NonFiniteInputGivesNaN) {
  const PlaneRectPoint points[] = {{Inf, 0}, {-Inf, 1000}, {NaN, 0},
                                   {0, Inf}, {1000, -Inf}, {0, NaN}};
  for (const PlaneRectPoint& p : points) {
    SCOPED_TRACE(testing::Message() << "x " << p.x << " y " << p.y);
    const GeographicDms r = PlaneToGeographic(p, 9, "JGD2000");
    for (const DmsAngle& angle : {r.latitude, r.longitude}) {
      EXPECT_TRUE(std::isnan(angle.degrees));
      EXPECT_TRUE(std::isnan(angle.minutes));
      EXPECT_TRUE(std::isnan(angle.seconds));
    }
  }
}

// A converter is made once per data set and used for all its vertices, with
// converters of other zones and datums in use between its calls: kept
// converters, fed extreme and non-finite points in turn, still give the
// reference points, in any order of use.
TEST(ZoneConverterTest, KeptConvertersGiveTheReferencePointsInAnyOrder) {
  std::vector<ZoneConverter> kept;
  for (const ReferenceCase& c : ReferenceCases) {
    kept.emplace_back(c.zone, DatumField(c.datum));
  }
  const PlaneRectPoint extremes[] = {{Inf, 0},   {0, -Inf},   {NaN, NaN},
                                     {7e6, 7e6}, {-1e300, 0}, {1e-300, -0.0}};
  const std::size_t n = kept.size();
  for (std::size_t round = 0; round < 3 * n; ++round) {
    for (const ZoneConverter& k : kept) {
      for (PlaneRectPoint p : extremes) (void)k.Convert(p);
    }
    // Each round visits the cases in another order.
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t i = (j * (round % n + 1) + round) % n;
      const ReferenceCase& c = ReferenceCases[i];
      SCOPED_TRACE(testing::Message() << "round " << round << " zone " << c.zone
                                      << ' ' << c.datum);
      const GeographicDms r = kept[i].Convert(c.p);
      EXPECT_NEAR(DmsToDegrees(r.latitude), c.expected.latitude, 1e-8);
      EXPECT_NEAR(DmsToDegrees(r.longitude), c.expected.longitude, 1e-8);
    }
  }
}

// ConvertWithTrig gives Convert's result bit for bit, and the sines and
// cosines of the latitude and longitude it turned into degrees, over every
// zone, near the origin and far from it (where the series give way to the
// library), on both ellipsoids.
TEST(ZoneConverterTest, ConvertWithTrigGivesTheSinesAndCosinesOfTheResult) {
  const PlaneRectPoint points[] = {{0, 0},          {-150000, 120000},
                                   {90000, -35},    {250000, -300000},
                                   {-5000, 600000}, {1.5e6, -2.5e6}};
  for (const char* datum : {"TOKYO", "JGD2000"}) {
    for (ZoneNumber zone = FirstZone; zone <= LastZone; ++zone) {
      const ZoneConverter converter(zone, DatumField(datum));
      for (const PlaneRectPoint& p : points) {
        SCOPED_TRACE(testing::Message() << datum << " zone " << zone << " x "
                                        << p.x << " y " << p.y);
        const GeographicDms plain = converter.Convert(p);
        const ConvertedVertex v = converter.ConvertWithTrig(p);
        EXPECT_EQ(std::memcmp(&plain, &v.dms, sizeof plain), 0);
        // The degrees, joined again, are within an ulp or two of the
        // radians the sines belong to.
        const double phi =
            DmsToDegrees(v.dms.latitude) * (std::numbers::pi / 180.0);
        const double lambda =
            DmsToDegrees(v.dms.longitude) * (std::numbers::pi / 180.0);
        EXPECT_NEAR(v.latitude.sin, std::sin(phi), 2e-15);
        EXPECT_NEAR(v.latitude.cos, std::cos(phi), 2e-15);
        EXPECT_NEAR(v.longitude.sin, std::sin(lambda), 2e-15);
        EXPECT_NEAR(v.longitude.cos, std::cos(lambda), 2e-15);
      }
    }
  }
  const ConvertedVertex v =
      ZoneConverter(9, DatumField("TOKYO")).ConvertWithTrig({NaN, 0});
  for (double value :
       {v.latitude.sin, v.latitude.cos, v.longitude.sin, v.longitude.cos}) {
    EXPECT_TRUE(std::isnan(value));
  }
}

}  // namespace
}  // namespace geodesy
