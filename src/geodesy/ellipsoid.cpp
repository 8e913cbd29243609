#include "geodesy/ellipsoid.h"

#include <cmath>

namespace geodesy {
namespace {

// Bessel 1841, the ellipsoid of the Tokyo datum.
constexpr double BesselSemiMajorAxis = 6377397.155;
constexpr double BesselInverseFlattening = 299.152813;

// GRS80, the ellipsoid of JGD2000.
constexpr double Grs80SemiMajorAxis = 6378137.0;
constexpr double Grs80InverseFlattening = 298.257222101;

Ellipsoid MakeEllipsoid(double a, double inverseFlattening) {
  Ellipsoid ell{};
  ell.a = a;
  ell.f = 1.0 / inverseFlattening;
  ell.b = a * (1.0 - ell.f);
  // e² = 2f − f², with 2f formed as f + f.
  ell.e = std::sqrt((ell.f + ell.f) - ell.f * ell.f);
  ell.ep = std::sqrt((ell.a * ell.a - ell.b * ell.b) / (ell.b * ell.b));
  return ell;
}

}  // namespace

Ellipsoid SelectEllipsoid(std::string_view datumText) {
  if (!datumText.empty() &&
      (datumText.front() == 'T' || datumText.front() == 't')) {
    return MakeEllipsoid(BesselSemiMajorAxis, BesselInverseFlattening);
  }
  return MakeEllipsoid(Grs80SemiMajorAxis, Grs80InverseFlattening);
}

}  // namespace geodesy
