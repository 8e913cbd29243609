#include "geodesy/datum_grid.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "geodesy/datum_shift.h"
#include "geodesy/ellipsoid.h"

namespace geodesy {
namespace {

// Meshes per degree: 120 rows (30″), 80 columns (45″); columns count from
// longitude 100°.
constexpr double RowsPerDegree = 120.0;
constexpr double ColumnsPerDegree = 80.0;
constexpr double FirstLongitude = 100.0;
constexpr double SecondsPerDegree = 3600.0;

bool InRange(MeshIndex mesh) {
  return mesh.i >= 0 && mesh.i < MeshLimit && mesh.j >= 0 && mesh.j < MeshLimit;
}

}  // namespace

std::optional<MeshIndex> MeshOfCode(std::uint32_t code) {
  if (code > 99999999u) return std::nullopt;
  const std::uint32_t firstRow = code / 1000000u;
  const std::uint32_t firstColumn = code / 10000u % 100u;
  const std::uint32_t secondRow = code / 1000u % 10u;
  const std::uint32_t secondColumn = code / 100u % 10u;
  const std::uint32_t thirdRow = code / 10u % 10u;
  const std::uint32_t thirdColumn = code % 10u;
  if (secondRow >= 8u || secondColumn >= 8u) return std::nullopt;
  return MeshIndex{
      static_cast<std::int32_t>(firstRow * 80u + secondRow * 10u + thirdRow),
      static_cast<std::int32_t>(firstColumn * 80u + secondColumn * 10u +
                                thirdColumn)};
}

std::uint32_t CodeOfMesh(MeshIndex mesh) {
  assert(InRange(mesh));
  const auto i = static_cast<std::uint32_t>(mesh.i);
  const auto j = static_cast<std::uint32_t>(mesh.j);
  return i / 80u * 1000000u + j / 80u * 10000u + i % 80u / 10u * 1000u +
         j % 80u / 10u * 100u + i % 10u * 10u + j % 10u;
}

void DatumGrid::Reserve(std::size_t count) {
  // Coastal blocks are partly empty: about 60 meshes a block in the
  // national grid.
  shifts_.reserve(count / 60 * BlockSize + BlockSize);
}

std::optional<std::size_t> DatumGrid::PlaceOf(MeshIndex mesh) const {
  const std::uint32_t block = directory_[static_cast<std::size_t>(
      mesh.i / BlockSide * BlocksPerSide + mesh.j / BlockSide)];
  if (block == 0) return std::nullopt;
  return std::size_t{block - 1} * BlockSize +
         static_cast<std::size_t>(mesh.i % BlockSide * BlockSide +
                                  mesh.j % BlockSide);
}

bool DatumGrid::Insert(MeshIndex mesh, GridShift shift) {
  assert(InRange(mesh));
  assert(std::isfinite(shift.latitudeSeconds) &&
         std::isfinite(shift.longitudeSeconds));
  if (directory_.empty()) {
    directory_.assign(static_cast<std::size_t>(BlocksPerSide) * BlocksPerSide,
                      0);
  }
  std::optional<std::size_t> place = PlaceOf(mesh);
  if (!place) {
    const std::size_t block = shifts_.size() / BlockSize;
    directory_[static_cast<std::size_t>(mesh.i / BlockSide * BlocksPerSide +
                                        mesh.j / BlockSide)] =
        static_cast<std::uint32_t>(block + 1);
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    shifts_.resize(shifts_.size() + BlockSize, GridShift{None, None});
    place = PlaceOf(mesh);
  }
  GridShift& slot = shifts_[*place];
  if (!std::isnan(slot.latitudeSeconds)) return false;
  slot = shift;
  ++count_;
  return true;
}

const GridShift* DatumGrid::Find(MeshIndex mesh) const {
  if (!InRange(mesh) || directory_.empty()) return nullptr;
  const std::optional<std::size_t> place = PlaceOf(mesh);
  if (!place) return nullptr;
  const GridShift* shift = &shifts_[*place];
  return std::isnan(shift->latitudeSeconds) ? nullptr : shift;
}

// With y = latitude · 120 and x = (longitude − 100) · 80, the point lies in
// mesh (⌊y⌋, ⌊x⌋) at fractions u = y − ⌊y⌋ northwards and v = x − ⌊x⌋
// eastwards. The range is checked on the doubles, before any conversion to
// an integer (NaN fails both comparisons).
std::optional<GridShift> InterpolateShift(const DatumGrid& grid,
                                          GeoPoint tokyo) {
  const double y = tokyo.latitude * RowsPerDegree;
  const double x = (tokyo.longitude - FirstLongitude) * ColumnsPerDegree;
  const double limit = MeshLimit;
  if (!(y >= 0.0 && y < limit && x >= 0.0 && x < limit)) return std::nullopt;
  const double row = std::floor(y);
  const double column = std::floor(x);
  const MeshIndex sw{static_cast<std::int32_t>(row),
                     static_cast<std::int32_t>(column)};
  const GridShift* s00 = grid.Find(sw);
  if (s00 == nullptr) return std::nullopt;
  const GridShift* s01 = grid.Find({sw.i, sw.j + 1});
  if (s01 == nullptr) return std::nullopt;
  const GridShift* s10 = grid.Find({sw.i + 1, sw.j});
  if (s10 == nullptr) return std::nullopt;
  const GridShift* s11 = grid.Find({sw.i + 1, sw.j + 1});
  if (s11 == nullptr) return std::nullopt;

  const double u = y - row;
  const double v = x - column;
  // Along the southern and the northern edge first, then between them.
  auto blend = [u, v](double a00, double a01, double a10, double a11) {
    const double south = a00 + v * (a01 - a00);
    const double north = a10 + v * (a11 - a10);
    return south + u * (north - south);
  };
  return GridShift{blend(s00->latitudeSeconds, s01->latitudeSeconds,
                         s10->latitudeSeconds, s11->latitudeSeconds),
                   blend(s00->longitudeSeconds, s01->longitudeSeconds,
                         s10->longitudeSeconds, s11->longitudeSeconds)};
}

GeoPoint ShiftWithGrid(const DatumGrid& grid, GeoPoint tokyo) {
  const std::optional<GridShift> shift = InterpolateShift(grid, tokyo);
  if (!shift) return TokyoToWgs84Helmert(tokyo);
  return GeoPoint{tokyo.latitude + shift->latitudeSeconds / SecondsPerDegree,
                  tokyo.longitude + shift->longitudeSeconds / SecondsPerDegree};
}

DatumShift ShiftForDatum(DatumShift run, std::string_view datumText) {
  if (!SelectsBessel(datumText)) return DatumShift{};
  return run;
}

GeoPoint ApplyDatumShift(const DatumShift& shift, GeoPoint point) {
  switch (shift.method) {
    case DatumShiftMethod::Helmert:
      return TokyoToWgs84Helmert(point);
    case DatumShiftMethod::Grid:
      return ShiftWithGrid(*shift.grid, point);
    case DatumShiftMethod::None:
      break;
  }
  return point;
}

}  // namespace geodesy
