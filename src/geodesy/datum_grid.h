// The mesh grid of shifts from the Tokyo datum to JGD2000.
//
// The national mapping agency publishes the shift at the south-west corner
// of every third-level mesh of Japan: cells of 30″ of latitude by 45″ of
// longitude. The shift of a point is interpolated bilinearly from the four
// corners of its cell; it takes a Tokyo-datum point to JGD2000 to about
// 0.2 m, and JGD2000 is within about a metre of WGS 84. Where the grid has no
// shift for a corner (sea, outside Japan) it has none for the point, and
// vertex_conversion.h gives the point the geocentric translation
// (geocentric_translation.h) instead.

#ifndef ROAD2TRK_GEODESY_DATUM_GRID_H_
#define ROAD2TRK_GEODESY_DATUM_GRID_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geodesy/angles.h"

namespace geodesy {

// The shift of one mesh corner in seconds of arc: JGD2000 latitude =
// Tokyo latitude + latitudeSeconds / 3600, and so for the longitude.
struct GridShift {
  double latitudeSeconds;
  double longitudeSeconds;
};

// A third-level mesh by its row and column: the mesh whose south-west corner
// is at latitude i / 120 and longitude 100 + j / 80 (decimal degrees), so
// that a point lies in mesh (⌊latitude · 120⌋, ⌊(longitude − 100) · 80⌋).
// Rows and columns run from 0 to MeshLimit − 1.
struct MeshIndex {
  std::int32_t i;
  std::int32_t j;
};
inline constexpr std::int32_t MeshLimit = 8000;

// A mesh code of eight decimal digits: i div 80 and j div 80 (two digits
// each), then (i mod 80) div 10, (j mod 80) div 10, i mod 10 and j mod 10.
// Neighbouring meshes do not have neighbouring codes.
//
// The mesh of `code`; nothing when the code is above 99999999 or its fifth
// or sixth digit is 8 or 9.
std::optional<MeshIndex> MeshOfCode(std::uint32_t code);
// The code of a mesh of the range above.
std::uint32_t CodeOfMesh(MeshIndex mesh);

// The shifts of a grid, by mesh. Lookups are safe from several threads once
// the grid is filled.
//
// Meshes are kept in blocks of 10 by 10 (a second-level mesh), found through
// a directory in two levels: per first-level mesh (80 by 80 meshes) a table
// of its 8 by 8 blocks, made when the first of them is. A lookup is three
// array accesses, and the four corners of a cell lie in one block or its
// neighbours, so the meshes a data set touches stay in the processor's
// caches. Only what the grid holds takes memory: the national grid takes
// about 10 MB.
class DatumGrid {
 public:
  DatumGrid() = default;

  // Makes room for `count` meshes, in blocks as full as the national grid's.
  void Reserve(std::size_t count);
  // Adds the finite shift of a mesh of the range above. False, with the
  // grid unchanged, when that mesh has a shift already.
  [[nodiscard]] bool Insert(MeshIndex mesh, GridShift shift);
  // The shift of a mesh, or null when the grid has none (any i or j outside
  // 0 to MeshLimit − 1 included). Valid until the next Insert.
  const GridShift* Find(MeshIndex mesh) const;
  std::size_t size() const { return count_; }

 private:
  static constexpr std::int32_t BlockSide = 10;
  static constexpr std::size_t BlockSize = BlockSide * BlockSide;
  static constexpr std::int32_t AreaSide = 80;
  static constexpr std::int32_t AreasPerSide = MeshLimit / AreaSide;
  static constexpr std::int32_t BlocksPerAreaSide = AreaSide / BlockSide;
  static constexpr std::size_t BlocksPerArea =
      BlocksPerAreaSide * BlocksPerAreaSide;

  // The entry of a mesh's block in blockTables_, or none when its
  // first-level mesh has no table yet.
  std::optional<std::size_t> BlockEntryOf(MeshIndex mesh) const;
  // Where the shift of a mesh in range lies in shifts_, or none when its
  // block has none.
  std::optional<std::size_t> PlaceOf(MeshIndex mesh) const;

  // Per first-level mesh, 0 when it holds no mesh, else 1 + the number of
  // its table in blockTables_.
  std::vector<std::uint32_t> areas_;
  // BlocksPerArea entries per table, row by row: 0 when the block holds no
  // mesh, else 1 + its number in shifts_.
  std::vector<std::uint32_t> blockTables_;
  // BlockSize shifts per block, row by row; a mesh without one holds NaN.
  std::vector<GridShift> shifts_;
  std::size_t count_ = 0;
};

// The shifts at the points of one data set, taken one after another, from a
// grid that outlives it: bilinear interpolation between the shifts of the
// corners of a point's mesh, (i, j), (i, j + 1), (i + 1, j) and
// (i + 1, j + 1). The corners of the last point's cell are kept for the
// next, which almost always lies in the same cell; the results are the same
// in any order of points. Not to be shared between threads.
class GridInterpolator {
 public:
  explicit GridInterpolator(const DatumGrid& grid) : grid_(&grid) {}

  // The shift at a point given in Tokyo-datum degrees. Nothing when one of
  // the four corners has no shift, or the point is not finite or lies outside
  // the meshes' range (latitude 0 to 66°40′, longitude 100° to 200°).
  std::optional<GridShift> ShiftAt(GeoPoint tokyo);

 private:
  // Meshes per degree: 120 rows (30″), 80 columns (45″); columns count from
  // longitude 100°.
  static constexpr double RowsPerDegree = 120.0;
  static constexpr double ColumnsPerDegree = 80.0;
  static constexpr double FirstLongitude = 100.0;

  // The corners of one cell, (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1).
  struct Cell {
    double row = -1.0;  // i and j as doubles; -1 is no cell
    double column = -1.0;
    bool complete = false;  // false when a corner has no shift
    GridShift corners[4] = {};
  };

  // Keeps the corners of the cell of south-west corner (row, column), whole
  // numbers of the range.
  void MoveTo(double row, double column);

  const DatumGrid* grid_;
  Cell cell_;
};

// Implementation details follow.

// Here, not in the .cpp: a point in the kept cell, nearly every point, costs
// the caller no call.
inline std::optional<GridShift> GridInterpolator::ShiftAt(GeoPoint tokyo) {
  // y = latitude · 120 and x = (longitude − 100) · 80: the point lies in
  // mesh (⌊y⌋, ⌊x⌋) at fractions u = y − ⌊y⌋ northwards and v = x − ⌊x⌋
  // eastwards. The range is checked on the doubles, before any conversion to
  // an integer (NaN fails every comparison).
  const double y = tokyo.latitude * RowsPerDegree;
  const double x = (tokyo.longitude - FirstLongitude) * ColumnsPerDegree;
  const double limit = MeshLimit;
  if (!(y >= 0.0 && y < limit && x >= 0.0 && x < limit)) return std::nullopt;
  const double row = std::floor(y);
  const double column = std::floor(x);
  if (row != cell_.row || column != cell_.column) MoveTo(row, column);
  if (!cell_.complete) return std::nullopt;
  // Along the southern and the northern edge first, then between them.
  const double u = y - row;
  const double v = x - column;
  auto blend = [u, v](double a00, double a01, double a10, double a11) {
    const double south = a00 + v * (a01 - a00);
    const double north = a10 + v * (a11 - a10);
    return south + u * (north - south);
  };
  const GridShift(&c)[4] = cell_.corners;
  return GridShift{blend(c[0].latitudeSeconds, c[1].latitudeSeconds,
                         c[2].latitudeSeconds, c[3].latitudeSeconds),
                   blend(c[0].longitudeSeconds, c[1].longitudeSeconds,
                         c[2].longitudeSeconds, c[3].longitudeSeconds)};
}

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_DATUM_GRID_H_
