// Angles in decimal degrees and in degrees, minutes and seconds.

#ifndef ROAD2TRK_GEODESY_ANGLES_H_
#define ROAD2TRK_GEODESY_ANGLES_H_

#include <cmath>

namespace geodesy {

// An angle split into whole degrees, whole minutes (0 to 59 in magnitude) and
// seconds with fraction, all stored as doubles. A negative angle has all three
// parts negative or zero.
struct DmsAngle {
  double degrees;
  double minutes;
  double seconds;
};

// North latitude and east longitude in decimal degrees.
struct GeoPoint {
  double latitude;
  double longitude;
};

// Splits v (decimal degrees): degrees = v truncated toward zero, minutes =
// (v − degrees) · 60 truncated toward zero, seconds = (v + (minutes / (−60) −
// degrees)) · 3600, in exactly that order. The seconds are not rounded:
// 35.999999999 gives 35, 59, 59.9999964... rather than carrying into the
// minutes. Never traps: ±inf gives degrees ±inf, NaN gives NaN, and values
// beyond any integer type are truncated exactly.
//
// std::trunc rather than a cast to an integer type: the cast is undefined for
// NaN, infinities and magnitudes beyond the integer's range, all of which can
// reach here from a damaged vertex. Inline: every vertex is split twice.
inline DmsAngle DegreesToDms(double v) {
  DmsAngle angle{};
  angle.degrees = std::trunc(v);
  angle.minutes = std::trunc((v - angle.degrees) * 60.0);
  angle.seconds = (v + (angle.minutes / -60.0 - angle.degrees)) * 3600.0;
  return angle;
}

// The sine and cosine of one angle.
struct SinCos {
  double sin;
  double cos;
};

// The sine and cosine of `angle` = base + offset (radians), from those of a
// nearby angle `base`: turned by the small `offset` with short series,
// without a library call. For |offset| up to 1/16 the sine and cosine come
// within about an ulp of the library's (the series' first term left out is
// below 2⁻⁶¹); any larger offset, NaN included, takes std::sin and std::cos
// of `angle` instead.
//
// sin(b + δ) = sin b + (cos b · sin δ − sin b · (1 − cos δ)) and
// cos(b + δ) = cos b − (sin b · sin δ + cos b · (1 − cos δ)): the small
// corrections are added last, so their rounding is that of numbers of size
// |δ|, and the result is as close as sin b and cos b are, plus half an ulp.
// With |δ| ≤ 2⁻⁴ the Taylor series
//   sin δ = δ − δ³/3! + δ⁵/5! − δ⁷/7! + δ⁹/9!,
//   1 − cos δ = δ²/2! − δ⁴/4! + δ⁶/6! − δ⁸/8!
// leave out δ¹¹/11! < 2⁻⁶⁹ and δ¹⁰/10! < 2⁻⁶¹, an error far below the
// rounding of the results. They are summed from the smallest term (Horner's
// rule in δ²); the coefficients are the doubles nearest to 1/k!.
inline SinCos SinCosNear(double angle, SinCos base, double offset) {
  constexpr double Limit = 1.0 / 16.0;
  if (!(std::fabs(offset) <= Limit)) {
    return SinCos{std::sin(angle), std::cos(angle)};
  }
  const double d = offset;
  const double d2 = d * d;
  const double sinD =
      d + (d * d2) * (-1.0 / 6.0 +
                      d2 * (1.0 / 120.0 +
                            d2 * (-1.0 / 5040.0 + d2 * (1.0 / 362880.0))));
  const double versD =
      d2 *
      (0.5 + d2 * (-1.0 / 24.0 + d2 * (1.0 / 720.0 + d2 * (-1.0 / 40320.0))));
  return SinCos{base.sin + (base.cos * sinD - base.sin * versD),
                base.cos - (base.sin * sinD + base.cos * versD)};
}

// Joins an angle again: (minutes / 60 + degrees) + seconds / 3600, in that
// order. DmsToDegrees(DegreesToDms(35.999999999)) is 35.999999999.
inline double DmsToDegrees(DmsAngle angle) {
  return (angle.minutes / 60.0 + angle.degrees) + angle.seconds / 3600.0;
}

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_ANGLES_H_
