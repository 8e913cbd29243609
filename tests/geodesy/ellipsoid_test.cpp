/*
 * Checks how SelectEllipsoid chooses between the Bessel and GRS80 ellipsoids from a datum field,
 * both padded to 40 bytes by DatumField and as the raw text. It also checks that the chosen
 * ellipsoid's semi-minor axis and squared eccentricities match published values to twelve
 * significant digits.
 */
#include "geodesy/ellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geodesy/datum_field.h"

namespace geodesy {
namespace {

constexpr double BesselA = 6377397.155;
constexpr double Grs80A = 6378137.0;

struct DatumCase {
  const char* datum;
  double a;
};
// Only a first byte of 't' or 'T' gives Bessel; a leading blank, an empty field or a non-ASCII
// byte gives GRS80.
const DatumCase DatumCases[] = {
    {"TOKYO", BesselA},   {"tokyo", BesselA},  {"Tx", BesselA},
    {"t", BesselA},       {"JGD2000", Grs80A}, {"jgd2000", Grs80A},
    {"", Grs80A},         {" TOKYO", Grs80A},  {"XTOKYO", Grs80A},
    {"\x8a\x43", Grs80A},  // a Shift-JIS lead byte
};

TEST(SelectEllipsoidTest, FirstByteOfTheDatumFieldPicksTheEllipsoid) {
  for (const DatumCase& c : DatumCases) {
    SCOPED_TRACE(c.datum);
    EXPECT_EQ(SelectEllipsoid(DatumField(c.datum)).a, c.a);
    EXPECT_EQ(SelectEllipsoid(c.datum).a, c.a);  // unpadded, maybe empty
  }
}

// Half a unit in the twelfth significant digit of expected.
double TwelveDigitTolerance(double expected) {
  // For b = 6356078.96283, floor(log10) is 6, so the tolerance is 0.5·10⁻⁵; for e² = 0.00667…,
  // floor(log10) is −3, so it is 0.5·10⁻¹⁴.
  return 0.5 *
         std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 11.0);
}

// Published derived constants of the two ellipsoids, twelve significant digits.
struct DerivedCase {
  const char* datum;
  double b;
  double e2;
  double ep2;
};
const DerivedCase DerivedCases[] = {
    {"TOKYO", 6356078.96283, 0.00667437222735, 0.00671921879466},
    {"JGD2000", 6356752.31414, 0.00669438002290, 0.00673949677548},
};

TEST(SelectEllipsoidTest, DerivedMembersMatchPublishedValues) {
  for (const DerivedCase& c : DerivedCases) {
    SCOPED_TRACE(c.datum);
    const Ellipsoid ellipsoid = SelectEllipsoid(DatumField(c.datum));
    EXPECT_NEAR(ellipsoid.b, c.b, TwelveDigitTolerance(c.b));
    // The published constants are e² and e′², so e and ep are squared before comparing.
    EXPECT_NEAR(ellipsoid.e * ellipsoid.e, c.e2, TwelveDigitTolerance(c.e2));
    EXPECT_NEAR(ellipsoid.ep * ellipsoid.ep, c.ep2,
                TwelveDigitTolerance(c.ep2));
  }
}

}  // namespace
}  // namespace geodesy
