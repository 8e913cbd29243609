#include "geodesy/geocentric_translation.h"

#include <cmath>
#include <numbers>

namespace geodesy {
namespace {

// As in plane_to_geographic.cpp, every expression is written in the order in
// which it is evaluated (no contraction into fused multiply-adds), so the
// result is the same bit for bit wherever the program is built.

constexpr double Pi = std::numbers::pi;

// The angle of (x, y) for a small y / x, x positive: the arc tangent's
// series t − t³/3 + t⁵/5, whose next term is below t · 2⁻⁶⁰ for |t| up to
// 2⁻¹⁰, so it is exact to the rounding of the result, and costs a fraction
// of a library call. Any other (x, y), NaN included, goes to std::atan2.
// A datum shift turns a point by some 10⁻⁴ radian at most.
constexpr double SmallAngleLimit = 1.0 / 1024.0;

double AngleOf(double y, double x) {
  if (x > 0.0) {
    const double t = y / x;
    if (std::fabs(t) <= SmallAngleLimit) {
      const double t2 = t * t;
      const double t3 = t2 * t;
      // The two corrections are 10⁻⁶ of t or less: multiplying by rounded
      // reciprocals instead of dividing changes no bit of the result that
      // matters and saves two divisions.
      return t - (t3 * (1.0 / 3.0) - (t3 * t2) * 0.2);
    }
  }
  return std::atan2(y, x);
}

}  // namespace

// Geodetic to geocentric: with N = a / √(1 − e² sin²φ), the radius of
// curvature in the prime vertical, a point at height 0 has distance N cos φ
// from the polar axis and Z = N (1 − e²) sin φ.
//
// Instead of X and Y the point is handled in its own meridian plane: turned
// about the polar axis by −λ it has X = N cos φ and Y = 0, and the
// translation turned alike is (dX cos λ + dY sin λ, dY cos λ − dX sin λ).
// The translated point's angle in that plane is the change of longitude, and
// its distance from the axis is p. Both angles that come out are changes,
// added to the input's degrees: small angles, which AngleOf takes without a
// library call.
//
// Geocentric to geodetic: Bowring, B. R. (1976), "Transformation from
// spatial to geographical coordinates", Survey Review 23(181): 323–327.
// With u the reduced latitude, tan u = (a / b) · Z / p to start, then
//   tan φ = (Z + e′² b sin³u) / (p − e² a cos³u),
// sin u and cos u formed from the two sides of tan u by one square root. The
// iteration (tan u = (b / a) tan φ, then the line above again) is not needed
// here: for points within a few kilometres of the ellipsoid the one step is
// exact to about 1e-15 degree (the largest difference from a converged
// iteration in extended precision, over 100,000 points of Japan shifted from
// the Tokyo datum, was 1.5e-15 degree, below the spacing of doubles near 36).
// So the inverse is closed: a fixed sequence of operations, no loop. The
// change of latitude is the angle between the directions (cos φ, sin φ) and
// (p − e² a cos³u, Z + e′² b sin³u), both in the meridian plane.
GeocentricTranslation::GeocentricTranslation(const Ellipsoid& from,
                                             const GeocentricOffset& offset,
                                             const Ellipsoid& to)
    : fromA_(from.a),
      fromE2_(from.e * from.e),
      fromAOneMinusE2_(from.a * (1.0 - from.e * from.e)),
      offset_(offset),
      toA_(to.a),
      toB_(to.b),
      toE2A_((to.e * to.e) * to.a),
      toEp2B_((to.ep * to.ep) * to.b) {}

GeocentricTranslation GeocentricTranslation::TokyoToWgs84() {
  return GeocentricTranslation(
      MakeEllipsoid(BesselSemiMajorAxis, BesselInverseFlattening),
      TokyoToWgs84Offset,
      MakeEllipsoid(Wgs84SemiMajorAxis, Wgs84InverseFlattening));
}

GeoPoint GeocentricTranslation::Apply(GeoPoint point) const {
  const double phi = (point.latitude * Pi) / 180.0;
  const double lambda = (point.longitude * Pi) / 180.0;
  return Apply(point, SinCos{std::sin(phi), std::cos(phi)},
               SinCos{std::sin(lambda), std::cos(lambda)});
}

// The comment above the constructor gives the formulas; here they are
// evaluated without a division on the way to the angles. Everything that
// takes part only in a ratio is scaled by a common positive factor:
// W = √(1 − e² sin²φ) = a / N for the geocentric coordinates, and R³, with
// R = √((a·Z)² + (b·p)²) the denominator of sin u and cos u, for the two
// sides of tan φ. So N is never formed, nor 1 / R:
//   W·X′ = a cos φ + W·(dX cos λ + dY sin λ),  W·Y′ = W·(dY cos λ − dX sin λ),
//   W·Z = a(1 − e²) sin φ + W·dZ,
// and the two sides of Bowring's tan φ, times W⁴R³ (all of W·p, W·Z, W·R
// being at hand):
//   (W·Z)(W·R)³ + e′²b·(a·W·Z)³·W,  (W·p)(W·R)³ − e²a·(b·W·p)³·W.
// The changes of longitude and latitude are angles of such pairs (AngleOf
// takes only their ratio), turned into degrees by one product with 180 / π.
// Each scaled number carries the same few roundings as the unscaled one, so
// the result is as exact as the direct evaluation.
GeoPoint GeocentricTranslation::Apply(GeoPoint point, SinCos latitude,
                                      SinCos longitude) const {
  constexpr double DegreesPerRadian = 180.0 / Pi;
  const double sinPhi = latitude.sin;
  const double cosPhi = latitude.cos;
  const double sinLambda = longitude.sin;
  const double cosLambda = longitude.cos;
  const GeocentricOffset& t = offset_;

  const double w = std::sqrt(1.0 - fromE2_ * (sinPhi * sinPhi));
  const double radialW =
      fromA_ * cosPhi + w * (t.dx * cosLambda + t.dy * sinLambda);
  const double eastW = w * (t.dy * cosLambda - t.dx * sinLambda);
  const double zW = fromAOneMinusE2_ * sinPhi + w * t.dz;

  const double pW = std::sqrt(radialW * radialW + eastW * eastW);
  const double deltaLambda = AngleOf(eastW, radialW);

  const double uNumeratorW = toA_ * zW;
  const double uDenominatorW = toB_ * pW;
  const double rW2 = uNumeratorW * uNumeratorW + uDenominatorW * uDenominatorW;
  const double rW3 = rW2 * std::sqrt(rW2);
  const double phiNumerator =
      zW * rW3 + (toEp2B_ * w) * (uNumeratorW * (uNumeratorW * uNumeratorW));
  const double phiDenominator =
      pW * rW3 -
      (toE2A_ * w) * (uDenominatorW * (uDenominatorW * uDenominatorW));
  const double deltaPhi =
      AngleOf(phiNumerator * cosPhi - phiDenominator * sinPhi,
              phiDenominator * cosPhi + phiNumerator * sinPhi);

  return GeoPoint{point.latitude + deltaPhi * DegreesPerRadian,
                  point.longitude + deltaLambda * DegreesPerRadian};
}

}  // namespace geodesy
