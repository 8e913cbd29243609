#include "geodesy/vertex_conversion.h"

#include <cassert>

#include "geodesy/ellipsoid.h"

namespace geodesy {
namespace {

constexpr double SecondsPerDegree = 3600.0;

DatumShiftMethod MethodFor(DatumShift runShift, std::string_view datumText) {
  return SelectsBessel(datumText) ? runShift.method : DatumShiftMethod::None;
}

}  // namespace

VertexConversion::VertexConversion(ZoneNumber zone, std::string_view datumText,
                                   DatumShift runShift)
    : converter_(zone, datumText),
      method_(MethodFor(runShift, datumText)),
      translation_(GeocentricTranslation::TokyoToWgs84()) {
  if (method_ == DatumShiftMethod::Grid) {
    assert(runShift.grid != nullptr);
    grid_.emplace(*runShift.grid);
  }
}

GeoPoint VertexConversion::ShiftByGrid(GeoPoint tokyo) {
  const std::optional<GridShift> shift = grid_->ShiftAt(tokyo);
  if (!shift) {
    ++outsideGrid_;
    return translation_.Apply(tokyo);
  }
  return GeoPoint{tokyo.latitude + shift->latitudeSeconds / SecondsPerDegree,
                  tokyo.longitude + shift->longitudeSeconds / SecondsPerDegree};
}

}  // namespace geodesy
