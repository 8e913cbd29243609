// One vertex of a data set from its plane coordinates to the latitude and
// longitude its track file is written with: the conversion on the data set's
// ellipsoid (plane_to_geographic.h), then, for a data set on the Tokyo datum,
// the run's datum shift to WGS 84: none, the three-parameter geocentric
// translation (geocentric_translation.h), or the national mesh grid
// (datum_grid.h), with the translation where the grid has no cell.

#ifndef ROAD2TRK_GEODESY_VERTEX_CONVERSION_H_
#define ROAD2TRK_GEODESY_VERTEX_CONVERSION_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "geodesy/angles.h"
#include "geodesy/datum_grid.h"
#include "geodesy/geocentric_translation.h"
#include "geodesy/plane_to_geographic.h"
#include "geodesy/zone_table.h"

namespace geodesy {

// How the vertices of Tokyo-datum data sets are moved after their
// conversion.
enum class DatumShiftMethod {
  None,  // as converted, on the data set's own datum
  // GeocentricTranslation::TokyoToWgs84(); users name it "helmert".
  GeocentricTranslation,
  Grid,  // the grid's shift, the translation where the grid has no cell
};

// The shift of a run: a small value to copy. For Grid, `grid` points to the
// run's grid, which outlives every copy.
struct DatumShift {
  DatumShiftMethod method = DatumShiftMethod::None;
  const DatumGrid* grid = nullptr;
};

// The vertices of one data set, converted one after another. It keeps the
// grid cell of the last vertex and counts the vertices outside the grid: one
// per data set, not to be shared between threads.
class VertexConversion {
 public:
  // For a data set of zone `zone` (FirstZone to LastZone, asserted) whose
  // datum text is `datumText`, in a run whose shift is `runShift`. A data set
  // on Bessel 1841 (the Tokyo datum, SelectsBessel) gets the run's shift;
  // any other lies on GRS80 and is never shifted.
  VertexConversion(ZoneNumber zone, std::string_view datumText,
                   DatumShift runShift);

  // The vertex at `p` in decimal degrees, as its vertex line gives it:
  // ZoneConverter::Convert, joined by DmsToDegrees, then moved by the data
  // set's shift.
  // - GeocentricTranslation: the translation given the sines and cosines the
  //   conversion has at hand (ZoneConverter::ConvertWithTrig).
  // - Grid: the interpolated shift, in seconds, over 3600 added to each
  //   field; where the grid has no cell, the translation of the point, its
  //   sines and cosines by the library (the conversion does not form them
  //   for the few vertices that need them), counted in OutsideGridCount.
  // NaN or infinite coordinates give NaN in both fields.
  GeoPoint Convert(PlaneRectPoint p);

  // Convert of each of `points` (at most ZoneConverter::MaxBatch), in their
  // order, into the first points.size() elements of `out`: the same values,
  // at a lower cost per point.
  void ConvertMany(std::span<const PlaneRectPoint> points,
                   std::span<GeoPoint> out);

  // How many vertices Convert and ConvertMany gave the translation because
  // the grid has no cell for them.
  std::uint64_t OutsideGridCount() const { return outsideGrid_; }

 private:
  static GeoPoint Degrees(const GeographicDms& g) {
    return GeoPoint{DmsToDegrees(g.latitude), DmsToDegrees(g.longitude)};
  }
  // A converted Tokyo-datum point moved by the grid, or by the translation.
  GeoPoint ShiftByGrid(GeoPoint tokyo);

  ZoneConverter converter_;
  DatumShiftMethod method_;
  GeocentricTranslation translation_;
  std::optional<GridInterpolator> grid_;  // for Grid
  std::uint64_t outsideGrid_ = 0;
};

// Implementation details follow.

// One vertex at a time: the reference that ConvertMany matches value for
// value, for the tests and the geodesy benchmark. The converter itself
// converts in batches (ConvertMany, from driver's ConvertArcs). Here, not in
// the .cpp, so that a caller's loop over single vertices pays a predicted
// branch and no call.
inline GeoPoint VertexConversion::Convert(PlaneRectPoint p) {
  switch (method_) {
    case DatumShiftMethod::GeocentricTranslation: {
      const ConvertedVertex v = converter_.ConvertWithTrig(p);
      return translation_.Apply(Degrees(v.dms), v.latitude, v.longitude);
    }
    case DatumShiftMethod::Grid:
      return ShiftByGrid(Degrees(converter_.Convert(p)));
    case DatumShiftMethod::None:
      break;
  }
  return Degrees(converter_.Convert(p));
}

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_VERTEX_CONVERSION_H_
