/*
 * Builds ellipsoids from their defining constants and picks Bessel 1841 or GRS80 by the datum
 * text's first byte.
 */
#include "geodesy/ellipsoid.h"

#include <cmath>

namespace geodesy {

Ellipsoid MakeEllipsoid(double a, double inverseFlattening) {
  Ellipsoid ell{};
  ell.a = a;
  ell.f = 1.0 / inverseFlattening;
  ell.b = a * (1.0 - ell.f);
  // e² = 2f − f², with 2f formed as f + f.
  ell.e = std::sqrt((ell.f + ell.f) - ell.f * ell.f);
  // With b = a(1 − f), this equals e²/(1 − e²), computed from the axes.
  ell.ep = std::sqrt((ell.a * ell.a - ell.b * ell.b) / (ell.b * ell.b));
  return ell;
}

bool SelectsBessel(std::string_view datumText) {
  return !datumText.empty() &&
         (datumText.front() == 'T' || datumText.front() == 't');
}

Ellipsoid SelectEllipsoid(std::string_view datumText) {
  if (SelectsBessel(datumText)) {
    return MakeEllipsoid(BesselSemiMajorAxis, BesselInverseFlattening);
  }
  return MakeEllipsoid(Grs80SemiMajorAxis, Grs80InverseFlattening);
}

}  // namespace geodesy
