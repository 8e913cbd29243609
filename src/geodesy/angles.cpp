#include "geodesy/angles.h"

#include <cmath>

namespace geodesy {

// std::trunc rather than a cast to an integer type: the cast is undefined for
// NaN, infinities and magnitudes beyond the integer's range, all of which can
// reach here from a damaged vertex.
DmsAngle DegreesToDms(double v) {
  DmsAngle angle{};
  angle.degrees = std::trunc(v);
  angle.minutes = std::trunc((v - angle.degrees) * 60.0);
  angle.seconds = (v + (angle.minutes / -60.0 - angle.degrees)) * 3600.0;
  return angle;
}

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
SinCos SinCosNear(double angle, SinCos base, double offset) {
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

double DmsToDegrees(DmsAngle angle) {
  return (angle.minutes / 60.0 + angle.degrees) + angle.seconds / 3600.0;
}

}  // namespace geodesy
