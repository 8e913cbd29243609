// Angles in decimal degrees and in degrees, minutes and seconds.

#ifndef ROAD2TRK_GEODESY_ANGLES_H_
#define ROAD2TRK_GEODESY_ANGLES_H_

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
DmsAngle DegreesToDms(double v);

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
SinCos SinCosNear(double angle, SinCos base, double offset);

// Joins an angle again: (minutes / 60 + degrees) + seconds / 3600, in that
// order. DmsToDegrees(DegreesToDms(35.999999999)) is 35.999999999.
double DmsToDegrees(DmsAngle angle);

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_ANGLES_H_
