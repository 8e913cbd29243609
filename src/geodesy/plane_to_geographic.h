// Plane-rectangular coordinates of one zone to latitude and longitude: the
// inverse Gauss–Krüger (transverse Mercator) projection in its classical
// power-series form.
//
// The meridian arc of the zone origin, a closed series for the footpoint
// latitude, then the inverse series in the easting through Y⁸ for latitude and
// Y⁷ for longitude. Results lie on the ellipsoid of the data set's datum (see
// ellipsoid.h); no datum shift is applied.
//
// Output is written with seven decimals and compared digit for digit, so every
// formula here is evaluated in one fixed order of double operations (no fused
// multiply-add, no reassociation); the order is documented with each
// function. Non-finite input never traps: it propagates as NaN or ±inf.

#ifndef ROAD2TRK_GEODESY_PLANE_TO_GEOGRAPHIC_H_
#define ROAD2TRK_GEODESY_PLANE_TO_GEOGRAPHIC_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "geodesy/angles.h"
#include "geodesy/ellipsoid.h"
#include "geodesy/zone_table.h"

namespace geodesy {

// A vertex in a zone, metres from the zone origin: x northing (positive
// north), y easting (positive east of the central meridian). The data set's
// origin offsets are already added.
struct PlaneRectPoint {
  double x;
  double y;
};

// Latitude and longitude of one vertex, each split by DegreesToDms.
struct GeographicDms {
  DmsAngle latitude;
  DmsAngle longitude;
};

// Length in metres of the meridian arc from the equator to latitude phi
// (radians):
//   S(φ) = a(1 − e²)·[A₀φ − (A₁/2)sin 2φ + (A₂/4)sin 4φ − … + (A₈/16)sin 16φ],
// A₀…A₈ being the term-by-term integral of the binomial series of
// (1 − e²sin²φ)^(−3/2) through e¹⁶. The nine products of a(1 − e²) with
// A₀, −A₁/2, …, A₈/16 are formed first; the sum starts with the φ term and adds
// the sine terms by ascending multiple, each multiple 2jφ formed as (2j)·φ.
double MeridianArcLength(double phi, const Ellipsoid& ellipsoid);

// Footpoint latitude φ₁ (radians) of northing x (metres) in a zone whose
// origin has meridian arc s0 (metres): the latitude on the central meridian
// whose arc is s0 + x / k₀. With μ = (x / k₀ + s0) / a,
//   φ₁ = c₂ sin 2μ + c₁μ + c₃ sin 4μ + c₄μ cos 2μ + c₅ sin 6μ
//        + c₆μ cos 4μ + c₇μ² sin 2μ + c₈ sin 2μ cos 4μ + c₉ sin 8μ
//        + c₁₀μ cos 6μ + c₁₁μ sin 2μ sin 4μ + c₁₂μ² sin 4μ
//        + c₁₃μ² cos 2μ + c₁₄ sin 6μ cos 2μ,
// summed in that order, products left to right, 2μ as μ + μ and 4μ, 6μ, 8μ
// as products; c₁…c₁₄ are polynomials in e² through e⁸. The series inverts
// the meridian arc in μ itself, and is not exact: at x = 0 it returns φ₀ to
// about 2·10⁻¹¹ radian. The easting takes no part.
double FootpointLatitude(double x, double s0, const Ellipsoid& ellipsoid);

// Converts one vertex of zone `zone` (FirstZone to LastZone, asserted) on the
// ellipsoid picked by SelectEllipsoid(datumText), keeping nothing between
// calls: ZoneConverter(zone, datumText).Convert(p). With φ₁ the footpoint
// latitude, t = tan φ₁, η² = e′²cos²φ₁, N = a / √(1 − e²sin²φ₁) and Y = y / k₀:
//   φ = φ₁ − Y²t(1 + η²) / (2N²) + Y⁴t(…) / (24N⁴) − Y⁶t(…) / (720N⁶)
//         + Y⁸t(…) / (40320N⁸),
//   λ = (Y / (N cos φ₁) − Y³(…) / (6N³cos φ₁) + Y⁵(…) / (120N⁵cos φ₁)
//         − Y⁷(…) / (5040N⁷cos φ₁)) + λ₀,
// each term its whole numerator over its whole denominator, powers of Y and
// N by the chain X² = X·X, X³ = X²·X, X⁴ = X²·X², X⁵ = X⁴·X, X⁶ = X⁴·X²,
// X⁷ = X⁶·X, X⁸ = X⁶·X², λ₀ added last. Degrees are (radians · 180) / π,
// split by DegreesToDms. A vertex with y = 0 yields λ = λ₀ exactly and
// φ = φ₁. NaN or infinite coordinates give NaN in every field.
GeographicDms PlaneToGeographic(PlaneRectPoint p, ZoneNumber zone,
                                std::string_view datumText);

// c₁…c₁₄ of FootpointLatitude for one ellipsoid, as ZoneConverter keeps them.
struct FootpointCoefficients {
  double c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14;
};

// PlaneToGeographic for the many vertices of one data set. Everything that
// depends only on the zone and the datum (the ellipsoid, φ₀, λ₀, the origin's
// meridian arc, the footpoint coefficients) is computed once, when the
// converter is made; Convert then evaluates only the footpoint and inverse
// series, at about half the cost of a whole PlaneToGeographic call. zone must
// be FirstZone to LastZone (asserted).
// A vertex as Convert gives it, with the sine and cosine of its latitude and
// longitude in radians, as a datum shift needs them.
struct ConvertedVertex {
  GeographicDms dms;
  SinCos latitude;
  SinCos longitude;
};

class ZoneConverter {
 public:
  ZoneConverter(ZoneNumber zone, std::string_view datumText);

  GeographicDms Convert(PlaneRectPoint p) const;
  // Convert, plus the sines and cosines of the latitude and longitude that
  // were turned into degrees. They are found without a library call: the
  // conversion has those of the footpoint latitude φ₁ at hand and keeps
  // those of λ₀, and φ and λ lie within a few hundredths of a radian of
  // them (SinCosNear). The dms field is Convert's, bit for bit.
  ConvertedVertex ConvertWithTrig(PlaneRectPoint p) const;

  // Convert and ConvertWithTrig of each of up to MaxBatch points, into the
  // first points.size() elements of `out`: the same results bit for bit,
  // found at a lower cost per point.
  static constexpr std::size_t MaxBatch = 64;
  void ConvertMany(std::span<const PlaneRectPoint> points,
                   std::span<GeographicDms> out) const;
  void ConvertManyWithTrig(std::span<const PlaneRectPoint> points,
                           std::span<ConvertedVertex> out) const;

 private:
  template <typename Finish>
  void ConvertSteps(std::span<const PlaneRectPoint> points,
                    Finish finish) const;

  double a_;        // semi-major axis, metres
  double e2_;       // e·e
  double ep2_;      // e′·e′
  double lambda0_;  // central meridian, radians
  SinCos sinCosLambda0_;
  double s0_;  // meridian arc of the zone origin, metres
  FootpointCoefficients footpoint_;
};

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_PLANE_TO_GEOGRAPHIC_H_
