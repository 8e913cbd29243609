/*
 * Converts between eight-digit mesh codes and mesh rows and columns, stores per-mesh shifts in a
 * sparse two-level directory, and gathers a cell's four corner shifts for GridInterpolator. In
 * areas_ and blockTables_ a zero means absent and any other value is one more than an index.
 * Insert appends new tables and blocks, so earlier indices never move. A shift slot whose latitude
 * is NaN marks a mesh with no shift. Find, FindCorners and MoveTo only read, while Insert may
 * reallocate shifts_ and so move what Find pointed at.
 */
#include "geodesy/datum_grid.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace geodesy {
namespace {

bool InRange(MeshIndex mesh) {
  return mesh.i >= 0 && mesh.i < MeshLimit && mesh.j >= 0 && mesh.j < MeshLimit;
}

}  // namespace

std::optional<MeshIndex> MeshOfCode(std::uint32_t code) {
  // Every accepted code yields i and j of at most 99·80 + 7·10 + 9 = 7999, inside MeshLimit.
  if (code > 99999999u) return std::nullopt;
  const std::uint32_t firstRow = code / 1000000u;
  const std::uint32_t firstColumn = code / 10000u % 100u;
  const std::uint32_t secondRow = code / 1000u % 10u;
  const std::uint32_t secondColumn = code / 100u % 10u;
  const std::uint32_t thirdRow = code / 10u % 10u;
  const std::uint32_t thirdColumn = code % 10u;
  // A second-level digit of 8 or 9 would pass 80 rows or columns. For example, 53394611 gives i =
  // 53·80 + 4·10 + 1 = 4281 and j = 39·80 + 6·10 + 1 = 3181.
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
  // This is the inverse of MeshOfCode: 4281 and 3181 split into 53, 4, 1 and 39, 6, 1, which
  // rebuilds 53394611.
  return i / 80u * 1000000u + j / 80u * 10000u + i % 80u / 10u * 1000u +
         j % 80u / 10u * 100u + i % 10u * 10u + j % 10u;
}

// Only shifts_ is reserved; the directory vectors grow as first-level meshes and blocks appear.
void DatumGrid::Reserve(std::size_t count) {
  // Coastal blocks are partly empty: about 60 meshes a block in the
  // national grid.
  shifts_.reserve(count / 60 * BlockSize + BlockSize);
}

std::optional<std::size_t> DatumGrid::BlockEntryOf(MeshIndex mesh) const {
  // Callers must have allocated areas_ and keep the mesh in range, or this index runs past the 100
  // by 100 entries.
  const std::uint32_t table = areas_[static_cast<std::size_t>(
      mesh.i / AreaSide * AreasPerSide + mesh.j / AreaSide)];
  if (table == 0) return std::nullopt;
  return std::size_t{table - 1} * BlocksPerArea +
         static_cast<std::size_t>(mesh.i % AreaSide / BlockSide *
                                      BlocksPerAreaSide +
                                  mesh.j % AreaSide / BlockSide);
}

std::optional<std::size_t> DatumGrid::PlaceOf(MeshIndex mesh) const {
  const std::optional<std::size_t> entry = BlockEntryOf(mesh);
  if (!entry) return std::nullopt;
  const std::uint32_t block = blockTables_[*entry];
  if (block == 0) return std::nullopt;
  // Within a block the shifts run row by row, so mesh (4281, 3181) sits at (block − 1)·100 + 1·10
  // + 1.
  return std::size_t{block - 1} * BlockSize +
         static_cast<std::size_t>(mesh.i % BlockSide * BlockSide +
                                  mesh.j % BlockSide);
}

bool DatumGrid::Insert(MeshIndex mesh, GridShift shift) {
  assert(InRange(mesh));
  assert(std::isfinite(shift.latitudeSeconds) &&
         std::isfinite(shift.longitudeSeconds));
  // areas_ is allocated on the first insert, which is why Find tests for emptiness before
  // indexing.
  if (areas_.empty()) {
    areas_.assign(static_cast<std::size_t>(AreasPerSide) * AreasPerSide, 0);
  }
  std::optional<std::size_t> entry = BlockEntryOf(mesh);
  if (!entry) {
    const std::size_t table = blockTables_.size() / BlocksPerArea;
    areas_[static_cast<std::size_t>(mesh.i / AreaSide * AreasPerSide +
                                    mesh.j / AreaSide)] =
        static_cast<std::uint32_t>(table + 1);
    blockTables_.resize(blockTables_.size() + BlocksPerArea, 0);
    entry = BlockEntryOf(mesh);
  }
  if (blockTables_[*entry] == 0) {
    const std::size_t block = shifts_.size() / BlockSize;
    blockTables_[*entry] = static_cast<std::uint32_t>(block + 1);
    // A new block's slots start as NaN, the empty marker, which is why Insert asserts finite
    // shifts.
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    shifts_.resize(shifts_.size() + BlockSize, GridShift{None, None});
  }
  GridShift& slot = shifts_[*PlaceOf(mesh)];
  // On a duplicate the table and block already existed, so returning here leaves the grid
  // unchanged.
  if (!std::isnan(slot.latitudeSeconds)) return false;
  slot = shift;
  ++count_;
  return true;
}

const GridShift* DatumGrid::Find(MeshIndex mesh) const {
  // The range is checked first, because BlockEntryOf would index areas_ out of bounds for i or j
  // outside 0..7999.
  if (!InRange(mesh) || areas_.empty()) return nullptr;
  const std::optional<std::size_t> place = PlaceOf(mesh);
  if (!place) return nullptr;
  const GridShift* shift = &shifts_[*place];
  return std::isnan(shift->latitudeSeconds) ? nullptr : shift;
}

namespace {

// The four corners of the cell of south-west corner `sw`, in the order of
// GridInterpolator's Cell; false when one has no shift.
bool FindCorners(const DatumGrid& grid, MeshIndex sw, GridShift (&corners)[4]) {
  // Corners are looked up one by one, since a neighbour may lie in another block or first-level
  // mesh; row or column 8000 gets null.
  const GridShift* s00 = grid.Find(sw);
  if (s00 == nullptr) return false;
  const GridShift* s01 = grid.Find({sw.i, sw.j + 1});
  if (s01 == nullptr) return false;
  const GridShift* s10 = grid.Find({sw.i + 1, sw.j});
  if (s10 == nullptr) return false;
  const GridShift* s11 = grid.Find({sw.i + 1, sw.j + 1});
  if (s11 == nullptr) return false;
  corners[0] = *s00;
  corners[1] = *s01;
  corners[2] = *s10;
  corners[3] = *s11;
  return true;
}

}  // namespace

// The cell is recorded even when incomplete, so further points in it return nothing without
// searching again. The initial -1 never matches a floor, so the first point always searches.
void GridInterpolator::MoveTo(double row, double column) {
  cell_.row = row;
  cell_.column = column;
  cell_.complete = FindCorners(*grid_,
                               MeshIndex{static_cast<std::int32_t>(row),
                                         static_cast<std::int32_t>(column)},
                               cell_.corners);
}

}  // namespace geodesy
