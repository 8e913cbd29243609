#include "geodesy/vertex_conversion.h"

#include <cassert>
#include <cstddef>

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

void VertexConversion::ConvertMany(std::span<const PlaneRectPoint> points,
                                   std::span<GeoPoint> out) {
  assert(points.size() <= ZoneConverter::MaxBatch);
  assert(out.size() >= points.size());
  const std::size_t n = points.size();
  if (method_ == DatumShiftMethod::GeocentricTranslation) {
    ConvertedVertex converted[ZoneConverter::MaxBatch];
    converter_.ConvertManyWithTrig(points, converted);
    for (std::size_t i = 0; i < n; ++i) {
      const ConvertedVertex& v = converted[i];
      out[i] = translation_.Apply(Degrees(v.dms), v.latitude, v.longitude);
    }
    return;
  }
  GeographicDms converted[ZoneConverter::MaxBatch];
  converter_.ConvertMany(points, converted);
  for (std::size_t i = 0; i < n; ++i) out[i] = Degrees(converted[i]);
  // The grid keeps the last vertex's cell: the vertices go in their order.
  if (method_ == DatumShiftMethod::Grid) {
    for (std::size_t i = 0; i < n; ++i) out[i] = ShiftByGrid(out[i]);
  }
}

}  // namespace geodesy
