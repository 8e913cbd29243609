#include "geodesy/zone_table.h"

#include <cassert>
#include <cstddef>
#include <numbers>

namespace geodesy {

ZoneOriginAngles ZoneOriginRadians(ZoneNumber zone) {
  assert(zone >= FirstZone && zone <= LastZone);
  const ZoneOrigin& row = ZoneOriginTable[static_cast<std::size_t>(zone - FirstZone)];
  constexpr double pi = std::numbers::pi;
  // The two expressions differ in where π stands; each order is kept as
  // written so that the origins match the reference conversion bit for bit.
  ZoneOriginAngles origin{};
  origin.phi0 = ((row.latitudeMinutes / 60.0 + row.latitudeDegrees) * pi) / 180.0;
  origin.lambda0 = (pi * (row.longitudeMinutes / 60.0 + row.longitudeDegrees)) / 180.0;
  return origin;
}

}  // namespace geodesy
