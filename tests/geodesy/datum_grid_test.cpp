#include "geodesy/datum_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace geodesy {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool SameBits(GridShift lhs, GridShift rhs) {
  return std::memcmp(&lhs, &rhs, sizeof lhs) == 0;
}

// The shift at `p` by an interpolator that has seen no other point.
std::optional<GridShift> ShiftAt(const DatumGrid& grid, GeoPoint p) {
  return GridInterpolator(grid).ShiftAt(p);
}

MeshIndex MeshOf(GeoPoint p) {
  return {static_cast<std::int32_t>(std::floor(p.latitude * 120.0)),
          static_cast<std::int32_t>(std::floor((p.longitude - 100.0) * 80.0))};
}

// Tokyo Station's third-level mesh is 53394611, on either datum.
TEST(MeshCodeTest, TokyoStation) {
  const MeshIndex mesh = MeshOf({35.6812, 139.7671});
  EXPECT_EQ(CodeOfMesh(mesh), 53394611u);
  const std::optional<MeshIndex> back = MeshOfCode(53394611);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->i, mesh.i);
  EXPECT_EQ(back->j, mesh.j);
}

// Codes worked out by hand: i = 80·(first two digits) + 10·(fifth) +
// (seventh), j likewise from the third and fourth, sixth and eighth.
struct CodeCase {
  MeshIndex mesh;
  std::uint32_t code;
};
const CodeCase CodeCases[] = {
    {{5168, 3308}, 64414288},  // 64·80 + 48, 41·80 + 28
    {{3145, 2214}, 39272554},  // 39·80 + 25, 27·80 + 54
    {{0, 0}, 0},
    {{7999, 7999}, 99997799},
    {{80, 1}, 1000001},  // the first digit 0: a code of seven figures
};

TEST(MeshCodeTest, DigitsOfRowAndColumn) {
  for (const CodeCase& c : CodeCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CodeOfMesh(c.mesh), c.code);
    const std::optional<MeshIndex> back = MeshOfCode(c.code);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->i, c.mesh.i);
    EXPECT_EQ(back->j, c.mesh.j);
  }
}

TEST(MeshCodeTest, EveryMeshHasItsOwnCodeAndBack) {
  for (std::int32_t i = 0; i < MeshLimit; i += 7) {
    for (std::int32_t j = 0; j < MeshLimit; j += 13) {
      const std::uint32_t code = CodeOfMesh({i, j});
      const std::optional<MeshIndex> back = MeshOfCode(code);
      ASSERT_TRUE(back.has_value()) << code;
      ASSERT_EQ(back->i, i) << code;
      ASSERT_EQ(back->j, j) << code;
    }
  }
}

TEST(MeshCodeTest, CodesThatNameNoMesh) {
  for (std::uint32_t code :
       {53398611u, 53394811u, 53399911u, 100000000u, 4294967295u}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(MeshOfCode(code).has_value());
  }
}

TEST(DatumGridTest, InsertFindAndRefuseASecondShift) {
  DatumGrid grid;
  EXPECT_EQ(grid.Find({4281, 3181}), nullptr);  // an empty grid
  ASSERT_TRUE(grid.Insert({4281, 3181}, {11.5, -12.25}));
  EXPECT_FALSE(grid.Insert({4281, 3181}, {1, 2}));
  const GridShift* s = grid.Find({4281, 3181});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->latitudeSeconds, 11.5);
  EXPECT_EQ(s->longitudeSeconds, -12.25);
  for (MeshIndex outside :
       {MeshIndex{4281, 3182}, MeshIndex{-1, 3181}, MeshIndex{4281, MeshLimit},
        MeshIndex{MeshLimit, 0}, MeshIndex{3181, 4281}}) {
    EXPECT_EQ(grid.Find(outside), nullptr) << outside.i << ' ' << outside.j;
  }
}

// Enough meshes to fill many blocks, and the meshes around them, with and
// without room made ahead: every one is found with its own shift, none twice.
TEST(DatumGridTest, ManyMeshesAllFound) {
  for (bool reserve : {false, true}) {
    SCOPED_TRACE(reserve ? "reserved" : "grown");
    DatumGrid grid;
    if (reserve) grid.Reserve(60000);
    for (std::int32_t i = 2400; i < 2700; ++i) {
      for (std::int32_t j = 1800; j < 2000; ++j) {
        ASSERT_TRUE(grid.Insert({i, j}, {i * 0.5, j * -0.25}));
      }
    }
    EXPECT_EQ(grid.size(), 60000u);
    for (std::int32_t i = 2399; i <= 2700; ++i) {
      for (std::int32_t j = 1799; j <= 2000; ++j) {
        const GridShift* s = grid.Find({i, j});
        const bool inside = i >= 2400 && i < 2700 && j >= 1800 && j < 2000;
        ASSERT_EQ(s != nullptr, inside) << i << ' ' << j;
        if (inside) {
          ASSERT_EQ(s->latitudeSeconds, i * 0.5);
          ASSERT_EQ(s->longitudeSeconds, j * -0.25);
        }
      }
    }
    EXPECT_FALSE(grid.Insert({2500, 1900}, {0, 0}));
  }
}

// A block of meshes around Tokyo, rows 4270 to 4290 and columns 3170 to
// 3190, with the shift given by `shift` at each corner.
template <typename F>
DatumGrid BlockGrid(F shift) {
  DatumGrid grid;
  for (std::int32_t i = 4270; i <= 4290; ++i) {
    for (std::int32_t j = 3170; j <= 3190; ++j) {
      EXPECT_TRUE(grid.Insert({i, j}, shift(i, j)));
    }
  }
  return grid;
}

// Points inside the block: on a corner, on the edges, inside cells.
const GeoPoint BlockPoints[] = {
    {35.6812, 139.7671},
    {35.675, 139.775},
    {35.68, 139.7625},
    {35.6999, 139.8},
    {35.5917, 139.6251},
    {35.74, 139.86},
    {4280.0 / 120, 100 + 3180.0 / 80},
    {35.6666, 139.8375},
};

TEST(GridInterpolatorTest, ConstantShiftEverywhere) {
  const DatumGrid grid = BlockGrid([](std::int32_t, std::int32_t) {
    return GridShift{11.6523, -11.8571};
  });
  for (const GeoPoint& p : BlockPoints) {
    SCOPED_TRACE(testing::Message() << p.latitude << ' ' << p.longitude);
    const std::optional<GridShift> s = ShiftAt(grid, p);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->latitudeSeconds, 11.6523);
    EXPECT_EQ(s->longitudeSeconds, -11.8571);
  }
}

// A shift linear in latitude and longitude is reproduced by the bilinear
// interpolation: at a point it is the linear function of the point's own
// coordinates, to rounding (1e-9 second).
TEST(GridInterpolatorTest, LinearShiftIsReproduced) {
  // Seconds per row and per column, and the shift at the south-west corner
  // of the block.
  auto latitudeShift = [](double row, double column) {
    return 11.25 + 0.0625 * (row - 4270) - 0.03125 * (column - 3170);
  };
  auto longitudeShift = [](double row, double column) {
    return -11.5 - 0.015625 * (row - 4270) + 0.046875 * (column - 3170);
  };
  const DatumGrid grid = BlockGrid([&](std::int32_t i, std::int32_t j) {
    return GridShift{latitudeShift(i, j), longitudeShift(i, j)};
  });
  for (const GeoPoint& p : BlockPoints) {
    SCOPED_TRACE(testing::Message() << p.latitude << ' ' << p.longitude);
    const double row = p.latitude * 120;
    const double column = (p.longitude - 100) * 80;
    const std::optional<GridShift> s = ShiftAt(grid, p);
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(s->latitudeSeconds, latitudeShift(row, column), 1e-9);
    EXPECT_NEAR(s->longitudeSeconds, longitudeShift(row, column), 1e-9);
  }
}

// Bilinear, not linear: in a cell whose corners are 0 but the north-east
// one, the shift grows with the product of the fractions.
TEST(GridInterpolatorTest, BilinearWithinACell) {
  const DatumGrid grid = BlockGrid([](std::int32_t i, std::int32_t j) {
    return GridShift{i == 4281 && j == 3181 ? 8.0 : 0.0, 0.0};
  });
  // A quarter of the way north and half of it east in cell (4280, 3180).
  const GeoPoint p{(4280 + 0.25) / 120, 100 + (3180 + 0.5) / 80};
  const std::optional<GridShift> s = ShiftAt(grid, p);
  ASSERT_TRUE(s.has_value());
  EXPECT_NEAR(s->latitudeSeconds, 8.0 * 0.25 * 0.5, 1e-9);
}

// A cell with a corner missing (sea, outside Japan), points outside the
// range of the codes and non-finite points have no shift.
TEST(GridInterpolatorTest, NoShiftOutsideTheGridsCells) {
  DatumGrid grid = BlockGrid([](std::int32_t, std::int32_t) {
    return GridShift{10.0, -10.0};
  });
  // Cell (4290, 3180): its northern corners, row 4291, are not in the grid.
  const GeoPoint outside[] = {
      {(4290 + 0.5) / 120, 100 + (3180 + 0.5) / 80},  // a corner missing
      {(4269 + 0.5) / 120, 139.76},                   // south of the block
      {35.68, 139.76 + 1},                            // east of it
      {-0.001, 139.76},
      {66.7, 139.76},
      {35.68, 99.99},
      {35.68, 200.0},
      {1e300, 139.76},
      {35.68, -1e300},
      {NaN, 139.76},
      {35.68, NaN},
      {Inf, 139.76},
      {35.68, -Inf},
  };
  for (const GeoPoint& p : outside) {
    SCOPED_TRACE(testing::Message() << p.latitude << ' ' << p.longitude);
    EXPECT_FALSE(ShiftAt(grid, p).has_value());
  }
  // The same cell with its corners in place takes the grid's shift.
  ASSERT_TRUE(grid.Insert({4291, 3180}, {10.0, -10.0}));
  ASSERT_TRUE(grid.Insert({4291, 3181}, {10.0, -10.0}));
  EXPECT_TRUE(ShiftAt(grid, outside[0]).has_value());

  // The last row and column of the range have no neighbours beyond.
  DatumGrid edge;
  ASSERT_TRUE(edge.Insert({MeshLimit - 1, 10}, {1, 1}));
  ASSERT_TRUE(edge.Insert({MeshLimit - 1, 11}, {1, 1}));
  EXPECT_FALSE(
      ShiftAt(edge, {(MeshLimit - 0.5) / 120, 100 + 10.5 / 80}).has_value());
}

// An interpolator keeps the corners of the last point's cell. Along a walk
// that stays in a cell, crosses into others, comes back, reaches a cell with
// a corner missing and leaves the range, it gives the shifts of an
// interpolator that has seen no other point, bit for bit (a corner kept from
// the wrong cell shows).
TEST(GridInterpolatorTest, KeptCornersGiveTheSameShiftsAlongAWalk) {
  DatumGrid grid = BlockGrid([](std::int32_t i, std::int32_t j) {
    return GridShift{10.0 + 0.37 * (i - 4270) - 0.11 * (j - 3170) +
                         0.013 * (i % 3) * (j % 5),
                     -9.0 + 0.21 * (j - 3170) + 0.017 * (i % 4)};
  });
  std::vector<GeoPoint> walk;
  for (int k = 0; k < 40; ++k) {  // north-east across several cells
    walk.push_back({(4275 + 0.3 * k) / 120, 100 + (3175 + 0.45 * k) / 80});
  }
  walk.push_back(walk[3]);  // back to an earlier cell
  walk.push_back({(4290 + 0.5) / 120, 100 + (3180 + 0.5) / 80});  // row 4291
  walk.push_back({(4290 + 0.6) / 120, 100 + (3180 + 0.2) / 80});  // missing
  walk.push_back({(4289 + 0.6) / 120, 100 + (3180 + 0.2) / 80});
  walk.push_back({35.68, 99.99});
  walk.push_back({NaN, 139.76});
  walk.push_back(walk[0]);
  GridInterpolator interpolator(grid);
  std::size_t outside = 0;
  for (const GeoPoint& p : walk) {
    SCOPED_TRACE(testing::Message() << p.latitude << ' ' << p.longitude);
    const std::optional<GridShift> want = ShiftAt(grid, p);
    const std::optional<GridShift> got = interpolator.ShiftAt(p);
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) {
      EXPECT_TRUE(SameBits(*got, *want));
    } else {
      ++outside;
    }
  }
  // The walk leaves the grid's cells (a corner missing, beyond the range,
  // NaN) and stays in them elsewhere.
  EXPECT_GE(outside, 3u);
  EXPECT_LT(outside, walk.size());
}

}  // namespace
}  // namespace geodesy
