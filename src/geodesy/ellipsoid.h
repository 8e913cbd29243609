// Reference ellipsoids of the two datums and the scale factor of the
// plane-rectangular zones.
//
// A data set names its datum in a 40-byte blank-padded text field, "TOKYO" or
// "JGD2000". "TOKYO" data lie on Bessel 1841, "JGD2000" data on GRS80. The
// conversion itself applies no shift between datums; vertex_conversion.h moves
// Tokyo-datum points to WGS 84 when a run asks for it.

#ifndef ROAD2TRK_GEODESY_ELLIPSOID_H_
#define ROAD2TRK_GEODESY_ELLIPSOID_H_

#include <string_view>

namespace geodesy {

// A rotational ellipsoid. a and f are the defining constants; b, e and ep are
// derived from them by SelectEllipsoid.
struct Ellipsoid {
  double a;   // semi-major axis, metres
  double f;   // flattening
  double b;   // semi-minor axis a·(1 − f), metres
  double e;   // first eccentricity √((f + f) − f·f)
  double ep;  // second eccentricity e′ = √((a² − b²) / b²)
};

// Defining constants: semi-major axis in metres, inverse flattening.
// Bessel 1841, the ellipsoid of the Tokyo datum.
inline constexpr double BesselSemiMajorAxis = 6377397.155;
inline constexpr double BesselInverseFlattening = 299.152813;
// GRS80, the ellipsoid of JGD2000.
inline constexpr double Grs80SemiMajorAxis = 6378137.0;
inline constexpr double Grs80InverseFlattening = 298.257222101;
// WGS 84, the datum every track file names.
inline constexpr double Wgs84SemiMajorAxis = 6378137.0;
inline constexpr double Wgs84InverseFlattening = 298.257223563;

// The ellipsoid of semi-major axis a (metres) and flattening
// 1 / inverseFlattening, its derived members filled as SelectEllipsoid does.
Ellipsoid MakeEllipsoid(double a, double inverseFlattening);

// k₀: scale on the central meridian of every zone. Plane distances are divided
// by it before the projection series are applied.
inline constexpr double CentralScaleFactor = 0.9999;

// Picks the ellipsoid from the data set's datum text. Only the first byte is
// examined: 'T' or 't' selects Bessel 1841; any other byte, a blank, or an
// empty text selects GRS80. Never fails. The derived members
// are computed afresh on every call, always by the same operations, so two
// selections of one ellipsoid are bit-identical.
Ellipsoid SelectEllipsoid(std::string_view datumText);

// True when SelectEllipsoid(datumText) is Bessel 1841: the data set lies on
// the Tokyo datum.
bool SelectsBessel(std::string_view datumText);

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_ELLIPSOID_H_
