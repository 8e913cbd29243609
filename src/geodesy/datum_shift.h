// Moving a point from the Tokyo datum to WGS 84 by a geocentric translation.
//
// Tokyo-datum data are converted on Bessel 1841 and, left as they are, lie
// 400 to 500 m from where WGS 84 puts the same place. The three-parameter
// shift here removes that to within about 9 m over Japan: the point (height
// 0 on Bessel 1841) is taken to geocentric X, Y, Z, translated, and taken
// back to latitude and longitude on WGS 84. datum_grid.h refines it with the
// national mesh grid where one is given.

#ifndef ROAD2TRK_GEODESY_DATUM_SHIFT_H_
#define ROAD2TRK_GEODESY_DATUM_SHIFT_H_

#include "geodesy/angles.h"
#include "geodesy/ellipsoid.h"

namespace geodesy {

// A translation of geocentric coordinates, metres: X towards longitude 0 in
// the equator, Y towards 90° east, Z towards the north pole.
struct GeocentricTranslation {
  double dx;
  double dy;
  double dz;
};

// EPSG:15484, "Tokyo to WGS 84 (108)": the translation from Tokyo-datum
// geocentric coordinates (Bessel 1841) to WGS 84 ones. EPSG gives its
// accuracy as 9 m over Japan.
inline constexpr GeocentricTranslation TokyoToWgs84Translation = {
    -146.414, 507.337, 680.507};

// Moves a point (decimal degrees, height 0 on `from`) by the geocentric
// `translation` and gives its latitude and longitude on `to`, decimal
// degrees. The inverse to geodetic coordinates is Bowring's closed formula
// (see the .cpp), exact to about 1e-15 degree for points within a few
// kilometres of the ellipsoid. The longitude is the input's plus the angle the
// translation turns the point about the polar axis, so it stays in whatever
// range the input used. No loop, never traps: NaN or infinite input
// gives NaN in both fields.
GeoPoint TranslateGeocentric(GeoPoint point, const Ellipsoid& from,
                             const GeocentricTranslation& translation,
                             const Ellipsoid& to);

// TranslateGeocentric from Bessel 1841 to WGS 84 by TokyoToWgs84Translation:
// a Tokyo-datum point in WGS 84, to about 9 m.
GeoPoint TokyoToWgs84Helmert(GeoPoint tokyo);

// TranslateGeocentric for the many points of one data set: what depends only
// on the two ellipsoids and the translation is computed once.
class GeocentricShift {
 public:
  GeocentricShift(const Ellipsoid& from,
                  const GeocentricTranslation& translation,
                  const Ellipsoid& to);
  // From Bessel 1841 to WGS 84 by TokyoToWgs84Translation.
  static GeocentricShift TokyoToWgs84();

  // TranslateGeocentric(point, from, translation, to), bit for bit.
  GeoPoint Shift(GeoPoint point) const;
  // The same given the sine and cosine of the point's latitude and longitude
  // in radians (ZoneConverter::ConvertWithTrig), with no library call for
  // them. The point moves by the change of a smooth function of them: sines
  // and cosines an ulp away from std::sin and std::cos move the result by
  // some 10⁻²⁰ radian, and it agrees with Shift(point) to the last bit or
  // two.
  GeoPoint Shift(GeoPoint point, SinCos latitude, SinCos longitude) const;

 private:
  double fromA_;
  double fromE2_;           // e·e of `from`
  double fromAOneMinusE2_;  // a·(1 − e·e) of `from`
  GeocentricTranslation translation_;
  double toA_;
  double toB_;
  double toE2A_;   // e·e·a of `to`
  double toEp2B_;  // e′·e′·b of `to`
};

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_DATUM_SHIFT_H_
