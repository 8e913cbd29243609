// Moving a point from one datum to another by a geocentric translation.
//
// Tokyo-datum data are converted on Bessel 1841 and, left as they are, lie
// 400 to 500 m from where WGS 84 puts the same place. The three-parameter
// translation here removes that to within about 9 m over Japan: the point
// (height 0 on Bessel 1841) is taken to geocentric X, Y, Z, translated, and
// taken back to latitude and longitude on WGS 84. vertex_conversion.h applies
// it to a data set's vertices, or the national mesh grid (datum_grid.h) where
// one is given.

#ifndef ROAD2TRK_GEODESY_GEOCENTRIC_TRANSLATION_H_
#define ROAD2TRK_GEODESY_GEOCENTRIC_TRANSLATION_H_

#include "geodesy/angles.h"
#include "geodesy/ellipsoid.h"

namespace geodesy {

// What a geocentric translation adds to geocentric coordinates, metres: X
// towards longitude 0 in the equator, Y towards 90° east, Z towards the
// north pole.
struct GeocentricOffset {
  double dx;
  double dy;
  double dz;
};

// EPSG:15484, "Tokyo to WGS 84 (108)": the offset from Tokyo-datum
// geocentric coordinates (Bessel 1841) to WGS 84 ones. EPSG gives its
// accuracy as 9 m over Japan.
inline constexpr GeocentricOffset TokyoToWgs84Offset = {-146.414, 507.337,
                                                        680.507};

// The three-parameter geocentric translation from one ellipsoid to another:
// a point (decimal degrees, height 0 on `from`) is moved by the geocentric
// `offset`, and its latitude and longitude on `to` are given, decimal
// degrees. What depends only on the two ellipsoids and the offset is
// computed once, when the translation is made, for the many points of a
// data set.
//
// The inverse to geodetic coordinates is Bowring's closed formula (see the
// .cpp), exact to about 1e-15 degree for points within a few kilometres of
// the ellipsoid. The longitude is the input's plus the angle the translation
// turns the point about the polar axis, so it stays in whatever range the
// input used. No loop, never traps: NaN or infinite input gives NaN in both
// fields.
class GeocentricTranslation {
 public:
  GeocentricTranslation(const Ellipsoid& from, const GeocentricOffset& offset,
                        const Ellipsoid& to);
  // From Bessel 1841 to WGS 84 by TokyoToWgs84Offset: a Tokyo-datum point in
  // WGS 84, to about 9 m.
  static GeocentricTranslation TokyoToWgs84();

  // The point moved, the sines and cosines of its latitude and longitude
  // taken with std::sin and std::cos.
  GeoPoint Apply(GeoPoint point) const;
  // The same given the sine and cosine of the point's latitude and longitude
  // in radians (ZoneConverter::ConvertWithTrig), with no library call for
  // them. The point moves by the change of a smooth function of them: sines
  // and cosines an ulp away from std::sin and std::cos move the result by
  // some 10⁻²⁰ radian, and it agrees with Apply(point) to the last bit or
  // two.
  GeoPoint Apply(GeoPoint point, SinCos latitude, SinCos longitude) const;

 private:
  double fromA_;
  double fromE2_;           // e·e of `from`
  double fromAOneMinusE2_;  // a·(1 − e·e) of `from`
  GeocentricOffset offset_;
  double toA_;
  double toB_;
  double toE2A_;   // e·e·a of `to`
  double toEp2B_;  // e′·e′·b of `to`
};

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_GEOCENTRIC_TRANSLATION_H_
