#include "geodesy/plane_to_geographic.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace geodesy {
namespace {

// Throughout this file every expression is written in the order in which it
// must be evaluated: C++ groups a + b + c and a * b * c from the left, and the
// build forbids contraction into fused multiply-adds, so the source fixes the
// result bit for bit. Coefficient fractions are formed in double first, then
// multiplied by the power of e²; polynomials are summed from the constant up.
//
// At -O2 GCC merges a sin and a cos of the same argument into one glibc
// sincos call. That changes no bit: glibc's sincos shares its kernels with
// sin and cos, and the two agreed on 1.7·10⁸ arguments (the range ±8 radians
// used here, consecutive doubles at the zone latitudes, random bit patterns)
// on x86-64 glibc 2.36. On another platform, rerun that check before relying
// on it, or build with -fno-builtin-sin -fno-builtin-cos.

constexpr double Pi = std::numbers::pi;

double RadiansToDegrees(double radians) { return (radians * 180.0) / Pi; }

// e², e⁴, …, e¹⁶ of the series: e⁴ = e²·e², each further power the previous
// one times e².
struct EvenPowers {
  double e2, e4, e6, e8, e10, e12, e14, e16;
};
EvenPowers PowersOfE(double e2) {
  EvenPowers p{};
  p.e2 = e2;
  p.e4 = e2 * e2;
  p.e6 = p.e4 * e2;
  p.e8 = p.e6 * e2;
  p.e10 = p.e8 * e2;
  p.e12 = p.e10 * e2;
  p.e14 = p.e12 * e2;
  p.e16 = p.e14 * e2;
  return p;
}

// Source: the meridian arc series of MeridianArcLength reverted for φ through
// e⁸, with μ = S/a itself as the variable rather than the rectifying latitude
// μ·c₁; hence the powers of μ beside the trigonometric terms. c₁ is
// 1/((1 − e²)A₀) expanded through e⁸ (1 + e²/4 + 7e⁴/64 + …). The reversion
// is truncated: it returns the latitude whose arc is S to about 2·10⁻¹¹
// radian over the zones' latitudes.
FootpointCoefficients MakeFootpointCoefficients(const EvenPowers& powers) {
  const double e2 = powers.e2;
  const double e4 = powers.e4;
  const double e6 = powers.e6;
  const double e8 = powers.e8;
  FootpointCoefficients c{};
  c.c1 = 1.0 + (1.0 / 4.0) * e2 + (7.0 / 64.0) * e4 + (15.0 / 256.0) * e6 +
         (579.0 / 16384.0) * e8;
  c.c2 = (3.0 / 8.0) * e2 + (3.0 / 16.0) * e4 + (93.0 / 1024.0) * e6 +
         (87.0 / 2048.0) * e8;
  c.c3 = (21.0 / 256.0) * e4 + (21.0 / 256.0) * e6 + (261.0 / 4096.0) * e8;
  c.c4 = (3.0 / 16.0) * e4 + (45.0 / 256.0) * e6 + (285.0 / 2048.0) * e8;
  c.c5 = (29.0 / 768.0) * e6 + (231.0 / 4096.0) * e8;
  c.c6 = (21.0 / 256.0) * e6 + (483.0 / 4096.0) * e8;
  c.c7 = (-3.0 / 64.0) * e6 - (33.0 / 512.0) * e8;
  c.c8 = (-27.0 / 1024.0) * e6 - (81.0 / 2048.0) * e8;
  c.c9 = (921.0 / 131072.0) * e8;
  c.c10 = (71.0 / 2048.0) * e8;
  c.c11 = (-27.0 / 1024.0) * e8;
  c.c12 = (-21.0 / 512.0) * e8;
  c.c13 = (-1.0 / 128.0) * e8;
  c.c14 = (11.0 / 1024.0) * e8;
  return c;
}

// μ = (x / k₀ + S₀) / a, the footpoint series' variable.
double FootpointMu(double x, double s0, double a) {
  return (x / CentralScaleFactor + s0) / a;
}

// The sines and cosines of multiples of μ that the series takes. 2μ is
// μ + μ; 4μ, 6μ and 8μ are products.
struct MultiplesOfMu {
  double sin2, cos2, sin4, cos4, sin6, cos6, sin8;
};
MultiplesOfMu MultiplesOf(double mu) {
  const double twoMu = mu + mu;
  return MultiplesOfMu{std::sin(twoMu),    std::cos(twoMu),
                       std::sin(4.0 * mu), std::cos(4.0 * mu),
                       std::sin(6.0 * mu), std::cos(6.0 * mu),
                       std::sin(8.0 * mu)};
}

// φ₁ from μ and its multiples.
double FootpointSum(double mu, const MultiplesOfMu& m,
                    const FootpointCoefficients& c) {
  const double mu2 = mu * mu;
  // The c₂ term leads, ahead of c₁μ: the series is summed in this order.
  return c.c2 * m.sin2 + c.c1 * mu + c.c3 * m.sin4 + c.c4 * mu * m.cos2 +
         c.c5 * m.sin6 + c.c6 * mu * m.cos4 + c.c7 * mu2 * m.sin2 +
         c.c8 * m.sin2 * m.cos4 + c.c9 * m.sin8 + c.c10 * mu * m.cos6 +
         c.c11 * mu * m.sin2 * m.sin4 + c.c12 * mu2 * m.sin4 +
         c.c13 * mu2 * m.cos2 + c.c14 * m.sin6 * m.cos2;
}

// φ₁ of northing x.
double FootpointSeries(double x, double s0, double a,
                       const FootpointCoefficients& c) {
  const double mu = FootpointMu(x, s0, a);
  return FootpointSum(mu, MultiplesOf(mu), c);
}

// The library's sine, cosine and tangent of the footpoint latitude.
struct FootpointTrig {
  SinCos sinCos;
  double tan;
};
FootpointTrig TrigOf(double phi1) {
  return FootpointTrig{SinCos{std::sin(phi1), std::cos(phi1)}, std::tan(phi1)};
}

// What InverseSeries gives: φ and λ − λ₀ in radians, with the sine and
// cosine of the footpoint latitude φ₁ they were found from. ToDms adds λ₀
// and turns both into degrees.
struct InverseResult {
  double phi;
  double lambdaOffset;
  SinCos phi1;
};

// From the footpoint latitude φ₁ (with its sine, cosine and tangent) and the
// easting y (metres) to latitude and longitude: the inverse transverse Mercator
// series, latitude through Y⁸ and longitude through Y⁷. e2 = e·e, ep2 = e′·e′.
//
// Source: Krüger's series as given by J. C. B. Redfearn, "Transverse Mercator
// formulae", Empire Survey Review 9(69), 318–322 (1948), inverse formulae,
// with ψ = ν/ρ written as 1 + η² and expanded: the Y⁴ term keeps η⁴, the Y⁶
// term η², the Y⁸ and Y⁷ terms none. With η = 0 every bracket below is
// Redfearn's; e.g. the Y⁴ bracket is t(1 + η²)(12t² + 9ψ(1 − t²) − 4ψ²)
// without its η⁶ term.
inline InverseResult InverseSeries(double phi1, const FootpointTrig& trig,
                                   double y, double a, double e2, double ep2) {
  const double sinPhi1 = trig.sinCos.sin;
  const double cosPhi1 = trig.sinCos.cos;
  const double sinSqPhi1 = sinPhi1 * sinPhi1;
  const double cosSqPhi1 = cosPhi1 * cosPhi1;
  const double eta2 = ep2 * cosSqPhi1;  // η²
  const double eta4 = eta2 * eta2;
  // N: radius of curvature in the prime vertical at φ₁.
  const double n = a / std::sqrt(1.0 - e2 * sinSqPhi1);
  const double t = trig.tan;
  const double t2 = t * t;
  const double t4 = t2 * t2;
  const double t6 = t4 * t2;

  // Powers by this fixed chain, the same for Y and N.
  const double y1 = y / CentralScaleFactor;  // Y
  const double y2 = y1 * y1;
  const double y3 = y2 * y1;
  const double y4 = y2 * y2;
  const double y5 = y4 * y1;
  const double y6 = y4 * y2;
  const double y7 = y6 * y1;
  const double y8 = y6 * y2;
  const double n2 = n * n;
  const double n3 = n2 * n;
  const double n4 = n2 * n2;
  const double n5 = n4 * n;
  const double n6 = n4 * n2;
  const double n7 = n6 * n;
  const double n8 = n6 * n2;

  // Each term is its whole numerator over its whole denominator; the terms
  // are applied to φ₁ one after another, lowest power first.
  const double phi =
      phi1 - (y2 * t * (1.0 + eta2)) / (2.0 * n2) +
      (y4 * t *
       (5.0 + 3.0 * t2 + 6.0 * eta2 - 6.0 * t2 * eta2 - 3.0 * eta4 -
        9.0 * t2 * eta4)) /
          (24.0 * n4) -
      (y6 * t *
       (61.0 + 90.0 * t2 + 45.0 * t4 + 107.0 * eta2 - 162.0 * t2 * eta2 -
        45.0 * t4 * eta2)) /
          (720.0 * n6) +
      (y8 * t * (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6)) /
          (40320.0 * n8);

  // The four longitude terms are combined first and λ₀ is added last (in
  // ToDms), so a vertex on the central meridian (y = 0) gets λ₀ exactly.
  const double lambdaOffset =
      y1 / (n * cosPhi1) -
      (y3 * (1.0 + 2.0 * t2 + eta2)) / (6.0 * n3 * cosPhi1) +
      (y5 * (5.0 + 28.0 * t2 + 24.0 * t4 + 6.0 * eta2 + 8.0 * t2 * eta2)) /
          (120.0 * n5 * cosPhi1) -
      (y7 * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6)) /
          (5040.0 * n7 * cosPhi1);

  return InverseResult{phi, lambdaOffset, trig.sinCos};
}

// φ and λ (radians) in degrees, each split by DegreesToDms.
inline GeographicDms ToDms(double phi, double lambda) {
  GeographicDms result{};
  result.latitude = DegreesToDms(RadiansToDegrees(phi));
  result.longitude = DegreesToDms(RadiansToDegrees(lambda));
  return result;
}

// The vertex with the sines and cosines of its latitude and longitude. φ is
// φ₁ turned by φ − φ₁, and λ is λ₀ turned by λ − λ₀: both differences are
// exact (Sterbenz: the two numbers are within a factor of 2), so the sines
// and cosines are those of the very φ and λ converted to degrees.
inline ConvertedVertex WithTrig(double phi1, const InverseResult& r,
                                double lambda0, SinCos sinCosLambda0) {
  const double lambda = r.lambdaOffset + lambda0;
  ConvertedVertex v{};
  v.dms = ToDms(r.phi, lambda);
  v.latitude = SinCosNear(r.phi, r.phi1, r.phi - phi1);
  v.longitude = SinCosNear(lambda, sinCosLambda0, lambda - lambda0);
  return v;
}

}  // namespace

namespace {

// MeridianArcLength for semi-major axis a and these powers of e.
double MeridianArc(double phi, double a, const EvenPowers& powers) {
  const auto [e2, e4, e6, e8, e10, e12, e14, e16] = powers;

  // Source: S = ∫₀^φ a(1 − e²)(1 − e²sin²φ)^(−3/2) dφ, the meridian radius of
  // curvature integrated: the binomial series of the power,
  // Σ ((2k+1)!!/(2k)!!) e^(2k) sin^(2k)φ, through e¹⁶, each sin^(2k)φ written
  // as cosines of even multiples of φ, integrated term by term. A₀…A₈ are the
  // exact rational coefficients that result; A₀ = Σ ((2k+1)!!(2k−1)!!/
  // ((2k)!!)²) e^(2k), the mean of the series (3/4, 45/64, 175/256, …).
  const double a0 = 1.0 + (3.0 / 4.0) * e2 + (45.0 / 64.0) * e4 +
                    (175.0 / 256.0) * e6 + (11025.0 / 16384.0) * e8 +
                    (43659.0 / 65536.0) * e10 + (693693.0 / 1048576.0) * e12 +
                    (19324305.0 / 29360128.0) * e14 +
                    (4927697775.0 / 7516192768.0) * e16;
  const double a1 = (3.0 / 4.0) * e2 + (15.0 / 16.0) * e4 +
                    (525.0 / 512.0) * e6 + (2205.0 / 2048.0) * e8 +
                    (72765.0 / 65536.0) * e10 + (297297.0 / 262144.0) * e12 +
                    (135270135.0 / 117440512.0) * e14 +
                    (547521975.0 / 469762048.0) * e16;
  const double a2 =
      (15.0 / 64.0) * e4 + (105.0 / 256.0) * e6 + (2205.0 / 4096.0) * e8 +
      (10395.0 / 16384.0) * e10 + (1486485.0 / 2097152.0) * e12 +
      (45090045.0 / 58720256.0) * e14 + (766530765.0 / 939524096.0) * e16;
  const double a3 = (35.0 / 512.0) * e6 + (315.0 / 2048.0) * e8 +
                    (31185.0 / 131072.0) * e10 + (165165.0 / 524288.0) * e12 +
                    (45090045.0 / 117440512.0) * e14 +
                    (209053845.0 / 469762048.0) * e16;
  const double a4 = (315.0 / 16384.0) * e8 + (3465.0 / 65536.0) * e10 +
                    (99099.0 / 1048576.0) * e12 +
                    (4099095.0 / 29360128.0) * e14 +
                    (348423075.0 / 1879048192.0) * e16;
  const double a5 = (693.0 / 131072.0) * e10 + (9009.0 / 524288.0) * e12 +
                    (4099095.0 / 117440512.0) * e14 +
                    (26801775.0 / 469762048.0) * e16;
  const double a6 = (3003.0 / 2097152.0) * e12 + (315315.0 / 58720256.0) * e14 +
                    (11486475.0 / 939524096.0) * e16;
  const double a7 =
      (45045.0 / 117440512.0) * e14 + (765765.0 / 469762048.0) * e16;
  const double a8 = (765765.0 / 7516192768.0) * e16;

  // The nine products with a(1 − e²) are formed before any is multiplied by φ
  // or a sine.
  const double scale = a * (1.0 - e2);
  const double p0 = scale * a0;
  const double p1 = scale * -(a1 / 2.0);
  const double p2 = scale * (a2 / 4.0);
  const double p3 = scale * -(a3 / 6.0);
  const double p4 = scale * (a4 / 8.0);
  const double p5 = scale * -(a5 / 10.0);
  const double p6 = scale * (a6 / 12.0);
  const double p7 = scale * -(a7 / 14.0);
  const double p8 = scale * (a8 / 16.0);

  return p0 * phi + p1 * std::sin(2.0 * phi) + p2 * std::sin(4.0 * phi) +
         p3 * std::sin(6.0 * phi) + p4 * std::sin(8.0 * phi) +
         p5 * std::sin(10.0 * phi) + p6 * std::sin(12.0 * phi) +
         p7 * std::sin(14.0 * phi) + p8 * std::sin(16.0 * phi);
}

}  // namespace

double MeridianArcLength(double phi, const Ellipsoid& ellipsoid) {
  return MeridianArc(phi, ellipsoid.a, PowersOfE(ellipsoid.e * ellipsoid.e));
}

double FootpointLatitude(double x, double s0, const Ellipsoid& ellipsoid) {
  return FootpointSeries(
      x, s0, ellipsoid.a,
      MakeFootpointCoefficients(PowersOfE(ellipsoid.e * ellipsoid.e)));
}

GeographicDms PlaneToGeographic(PlaneRectPoint p, ZoneNumber zone,
                                std::string_view datumText) {
  return ZoneConverter(zone, datumText).Convert(p);
}

ZoneConverter::ZoneConverter(ZoneNumber zone, std::string_view datumText) {
  const Ellipsoid ellipsoid = SelectEllipsoid(datumText);
  const ZoneOriginAngles origin = ZoneOriginRadians(zone);
  a_ = ellipsoid.a;
  e2_ = ellipsoid.e * ellipsoid.e;
  ep2_ = ellipsoid.ep * ellipsoid.ep;
  lambda0_ = origin.lambda0;
  sinCosLambda0_ = SinCos{std::sin(lambda0_), std::cos(lambda0_)};
  const EvenPowers powers = PowersOfE(e2_);
  s0_ = MeridianArc(origin.phi0, a_, powers);
  footpoint_ = MakeFootpointCoefficients(powers);
}

GeographicDms ZoneConverter::Convert(PlaneRectPoint p) const {
  const double phi1 = FootpointSeries(p.x, s0_, a_, footpoint_);
  const InverseResult r = InverseSeries(phi1, TrigOf(phi1), p.y, a_, e2_, ep2_);
  return ToDms(r.phi, r.lambdaOffset + lambda0_);
}

ConvertedVertex ZoneConverter::ConvertWithTrig(PlaneRectPoint p) const {
  const double phi1 = FootpointSeries(p.x, s0_, a_, footpoint_);
  return WithTrig(phi1, InverseSeries(phi1, TrigOf(phi1), p.y, a_, e2_, ep2_),
                  lambda0_, sinCosLambda0_);
}

// Step by step over all the points, each step's loop free of the others'
// latencies: the processor overlaps the divisions and library calls of
// different points. Every point meets the same operations in the same order
// as in Convert.
template <typename Finish>
void ZoneConverter::ConvertSteps(std::span<const PlaneRectPoint> points,
                                 Finish finish) const {
  assert(points.size() <= MaxBatch);
  double mu[MaxBatch];
  MultiplesOfMu multiples[MaxBatch];
  double phi1[MaxBatch];
  FootpointTrig trig[MaxBatch];
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    mu[i] = FootpointMu(points[i].x, s0_, a_);
  }
  for (std::size_t i = 0; i < n; ++i) multiples[i] = MultiplesOf(mu[i]);
  for (std::size_t i = 0; i < n; ++i) {
    phi1[i] = FootpointSum(mu[i], multiples[i], footpoint_);
  }
  for (std::size_t i = 0; i < n; ++i) trig[i] = TrigOf(phi1[i]);
  for (std::size_t i = 0; i < n; ++i) {
    finish(i, phi1[i],
           InverseSeries(phi1[i], trig[i], points[i].y, a_, e2_, ep2_));
  }
}

void ZoneConverter::ConvertMany(std::span<const PlaneRectPoint> points,
                                std::span<GeographicDms> out) const {
  assert(out.size() >= points.size());
  ConvertSteps(points, [&](std::size_t i, double, const InverseResult& r) {
    out[i] = ToDms(r.phi, r.lambdaOffset + lambda0_);
  });
}

void ZoneConverter::ConvertManyWithTrig(std::span<const PlaneRectPoint> points,
                                        std::span<ConvertedVertex> out) const {
  assert(out.size() >= points.size());
  ConvertSteps(points, [&](std::size_t i, double phi1, const InverseResult& r) {
    out[i] = WithTrig(phi1, r, lambda0_, sinCosLambda0_);
  });
}

}  // namespace geodesy
