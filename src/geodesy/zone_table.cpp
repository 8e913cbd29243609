#include "geodesy/zone_table.h"

#include <cassert>
#include <cstddef>
#include <numbers>

namespace geodesy {

ZoneOriginAngles ZoneOriginRadians(ZoneNumber zone) {
  assert(zone >= FirstZone && zone <= LastZone);
  const ZoneOrigin& row =
      ZoneOriginTable[static_cast<std::size_t>(zone - FirstZone)];
  constexpr double pi = std::numbers::pi;
  // Degrees times π, then divided by 180, never times a folded π/180: for
  // zones 1, 2, 9 and 17 the two differ in the last bit of λ₀, and the
  // conversion's output is compared digit for digit.
  ZoneOriginAngles origin{};
  origin.phi0 =
      ((row.latitudeMinutes / 60.0 + row.latitudeDegrees) * pi) / 180.0;
  origin.lambda0 =
      (pi * (row.longitudeMinutes / 60.0 + row.longitudeDegrees)) / 180.0;
  return origin;
}

}  // namespace geodesy
