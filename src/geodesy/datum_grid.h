// The mesh grid of shifts from the Tokyo datum to JGD2000, and the choice of
// shift a data set gets.
//
// The national mapping agency publishes the shift at the south-west corner
// of every third-level mesh of Japan: cells of 30″ of latitude by 45″ of
// longitude. The shift of a point is interpolated bilinearly from the four
// corners of its cell; it takes a Tokyo-datum point to JGD2000 to about
// 0.2 m, and JGD2000 is within about a metre of WGS 84. Where the grid has no
// shift for a corner (sea, outside Japan) the point gets the three-parameter
// shift of datum_shift.h instead.

#ifndef ROAD2TRK_GEODESY_DATUM_GRID_H_
#define ROAD2TRK_GEODESY_DATUM_GRID_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "geodesy/angles.h"
#include "geodesy/datum_shift.h"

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

// The shift at a point given in Tokyo-datum degrees: bilinear interpolation
// between the shifts of the corners of its mesh, (i, j), (i, j + 1),
// (i + 1, j) and (i + 1, j + 1). Nothing when one of the four has no shift,
// or the point is not finite or lies outside the meshes' range (latitude 0
// to 66°40′, longitude 100° to 200°).
std::optional<GridShift> InterpolateShift(const DatumGrid& grid,
                                          GeoPoint tokyo);

// A Tokyo-datum point (degrees) moved by the grid's shift, or by
// TokyoToWgs84Helmert where InterpolateShift gives none. NaN stays NaN.
GeoPoint ShiftWithGrid(const DatumGrid& grid, GeoPoint tokyo);

// How the vertices of a data set are moved after their conversion.
enum class DatumShiftMethod {
  None,     // as converted, on the data set's own datum
  Helmert,  // TokyoToWgs84Helmert
  Grid,     // ShiftWithGrid
};

// The shift of a run or of one data set: a small value to copy. For Grid,
// `grid` points to the run's grid, which outlives every copy.
struct DatumShift {
  DatumShiftMethod method = DatumShiftMethod::None;
  const DatumGrid* grid = nullptr;
};

// The shift that the vertices of a data set with this datum text get in a
// run whose shift is `run`: the run's for a data set on Bessel 1841 (the
// Tokyo datum, SelectsBessel), None for any other, which lies on GRS80 and
// is never shifted.
DatumShift ShiftForDatum(DatumShift run, std::string_view datumText);

// Moves a converted vertex (degrees) by `shift`; None gives it back as it is.
GeoPoint ApplyDatumShift(const DatumShift& shift, GeoPoint point);

// The shift of the vertices of one data set, taken one after another: the
// constants of the three-parameter shift are computed once, and the corners
// of the grid cell of the last vertex are kept for the next, which almost
// always lies in the same cell. Not to be shared between threads.
class DatumShifter {
 public:
  explicit DatumShifter(DatumShift shift);

  DatumShiftMethod method() const { return shift_.method; }

  // For Helmert: TokyoToWgs84Helmert(point), given the sine and cosine of
  // the point's latitude and longitude in radians (GeocentricShift).
  GeoPoint Helmert(GeoPoint point, SinCos latitude, SinCos longitude) const {
    return helmert_.Shift(point, latitude, longitude);
  }
  // For Grid: ShiftWithGrid(grid, point), bit for bit.
  GeoPoint WithGrid(GeoPoint point);
  // How many points WithGrid gave the three-parameter shift because the
  // grid has no cell for them.
  std::uint64_t OutsideGridCount() const { return outsideGrid_; }

 private:
  // The corners of one cell, (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1).
  struct Cell {
    double row = -1.0;  // i and j as doubles; -1 is no cell
    double column = -1.0;
    bool complete = false;  // false when a corner has no shift
    GridShift corners[4] = {};
  };

  DatumShift shift_;
  GeocentricShift helmert_;
  Cell cell_;
  std::uint64_t outsideGrid_ = 0;
};

}  // namespace geodesy

#endif  // ROAD2TRK_GEODESY_DATUM_GRID_H_
