#include "geodesy/vertex_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "geodesy/datum_field.h"

namespace geodesy {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

const std::string Tokyo = DatumField("TOKYO");
constexpr DatumShift NoShift{};
constexpr DatumShift ByTranslation{DatumShiftMethod::GeocentricTranslation,
                                   nullptr};

bool SameBits(GeoPoint lhs, GeoPoint rhs) {
  return std::memcmp(&lhs, &rhs, sizeof lhs) == 0;
}

// A Tokyo-datum vertex as converted, on Bessel 1841.
GeoPoint Unshifted(ZoneNumber zone, PlaneRectPoint p) {
  return VertexConversion(zone, Tokyo, NoShift).Convert(p);
}

MeshIndex MeshOf(GeoPoint p) {
  return {static_cast<std::int32_t>(std::floor(p.latitude * 120.0)),
          static_cast<std::int32_t>(std::floor((p.longitude - 100.0) * 80.0))};
}

// A grid of the four corners of the cells of `points` (Tokyo degrees), the
// shift of corner (i, j) being shift(i, j).
template <typename F>
DatumGrid GridOver(const std::vector<GeoPoint>& points, F shift) {
  DatumGrid grid;
  for (const GeoPoint& p : points) {
    const MeshIndex mesh = MeshOf(p);
    for (std::int32_t i : {mesh.i, mesh.i + 1}) {
      for (std::int32_t j : {mesh.j, mesh.j + 1}) {
        (void)grid.Insert({i, j}, shift(i, j));  // false for a corner met
      }
    }
  }
  return grid;
}

// The Tokyo datum lies south-east of WGS 84 in Japan: a vertex moves 10″ to
// 15″ north and about as far west, some 400 to 500 m.
TEST(VertexConversionTest,
     TokyoDatumVerticesMoveNorthWestBySomeHundredsOfMetres) {
  struct Place {
    const char* name;
    ZoneNumber zone;
    PlaneRectPoint p;
  };
  const Place places[] = {
      {"Ishigaki", 16, {-189000, -20000}},
      {"Tokyo", 9, {-44000, -13500}},
      {"Sapporo", 12, {-100000, -77000}},
      {"Chichijima", 14, {122000, 20000}},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const GeoPoint p = Unshifted(place.zone, place.p);
    const GeoPoint r =
        VertexConversion(place.zone, Tokyo, ByTranslation).Convert(place.p);
    const double north = (r.latitude - p.latitude) * 3600.0;
    const double east = (r.longitude - p.longitude) * 3600.0;
    EXPECT_GT(north, 5.0);
    EXPECT_LT(north, 20.0);
    EXPECT_LT(east, -5.0);
    EXPECT_GT(east, -20.0);
  }
}

// The translation takes the sines and cosines the conversion has at hand
// (ZoneConverter::ConvertWithTrig): it agrees with the translation of the
// converted degrees, their sines and cosines by the library, far below the
// written 1e-7 degree. The inputs differ by an ulp or two at most, and the
// result is a change of a smooth function of them. Over every zone, up to
// 300 km from the origin.
TEST(VertexConversionTest, TranslationGivenTheConversionsSinesAgrees) {
  const GeocentricTranslation translation =
      GeocentricTranslation::TokyoToWgs84();
  double largest = 0.0;
  for (ZoneNumber zone = FirstZone; zone <= LastZone; ++zone) {
    VertexConversion plain(zone, Tokyo, NoShift);
    VertexConversion shifted(zone, Tokyo, ByTranslation);
    for (double x = -300000; x <= 300000; x += 37500) {
      for (double y = -300000; y <= 300000; y += 23077) {
        const GeoPoint library = translation.Apply(plain.Convert({x, y}));
        const GeoPoint given = shifted.Convert({x, y});
        largest =
            std::max({largest, std::fabs(given.latitude - library.latitude),
                      std::fabs(given.longitude - library.longitude)});
      }
    }
  }
  EXPECT_LE(largest, 1e-13);
}

// Plane points of zone 9 (origin 36° N, 139° 50′ E) along a road heading
// north-east from south-west of Tokyo, 150 m apart.
std::vector<PlaneRectPoint> Road(int count) {
  std::vector<PlaneRectPoint> road;
  for (int k = 0; k < count; ++k) {
    road.push_back({-45000.0 + 120.0 * k, -14000.0 + 90.0 * k});
  }
  return road;
}

// A grid of one shift moves every vertex by exactly it.
TEST(VertexConversionTest, ConstantGridShiftMovesEveryVertexByIt) {
  const std::vector<PlaneRectPoint> road = Road(30);
  std::vector<GeoPoint> points;
  for (const PlaneRectPoint& p : road) points.push_back(Unshifted(9, p));
  const DatumGrid grid = GridOver(points, [](std::int32_t, std::int32_t) {
    return GridShift{11.6523, -11.8571};
  });
  VertexConversion conversion(9, Tokyo, {DatumShiftMethod::Grid, &grid});
  for (std::size_t k = 0; k < road.size(); ++k) {
    SCOPED_TRACE(k);
    const GeoPoint r = conversion.Convert(road[k]);
    EXPECT_NEAR(r.latitude, points[k].latitude + 11.6523 / 3600, 1e-12);
    EXPECT_NEAR(r.longitude, points[k].longitude - 11.8571 / 3600, 1e-12);
  }
  EXPECT_EQ(conversion.OutsideGridCount(), 0u);
}

// Along a road that leaves the grid's cells (into cells with a corner
// missing, then beyond them, to a point south of the equator, NaN) and comes
// back: a vertex in a cell moves by the interpolated shift, any other gets
// the translation of its converted degrees, bit for bit, and is counted.
TEST(VertexConversionTest, GridShiftOrTheTranslationAlongARoad) {
  std::vector<PlaneRectPoint> road = Road(60);
  std::vector<GeoPoint> inGrid;
  for (std::size_t k = 0; k < 30; ++k) inGrid.push_back(Unshifted(9, road[k]));
  const DatumGrid grid = GridOver(inGrid, [](std::int32_t i, std::int32_t j) {
    return GridShift{10.0 + 0.37 * (i - 4270) - 0.11 * (j - 3170) +
                         0.013 * (i % 3) * (j % 5),
                     -9.0 + 0.21 * (j - 3170) + 0.017 * (i % 4)};
  });
  road.push_back({-5000000, 0});  // latitude below 0
  road.push_back({NaN, 0});
  road.push_back(road[2]);
  road.push_back(road[40]);
  road.push_back(road[3]);

  const GeocentricTranslation translation =
      GeocentricTranslation::TokyoToWgs84();
  VertexConversion conversion(9, Tokyo, {DatumShiftMethod::Grid, &grid});
  std::uint64_t outside = 0;
  for (std::size_t k = 0; k < road.size(); ++k) {
    SCOPED_TRACE(k);
    const GeoPoint p = Unshifted(9, road[k]);
    const std::optional<GridShift> s = GridInterpolator(grid).ShiftAt(p);
    GeoPoint want = translation.Apply(p);
    if (s) {
      want = {p.latitude + s->latitudeSeconds / 3600,
              p.longitude + s->longitudeSeconds / 3600};
    } else {
      ++outside;
    }
    const GeoPoint got = conversion.Convert(road[k]);
    EXPECT_TRUE(SameBits(got, want) ||
                (std::isnan(got.latitude) && std::isnan(want.latitude)));
  }
  // Some of the road lies in the grid's cells, some not.
  EXPECT_GE(outside, 10u);
  EXPECT_LE(outside, road.size() - 30);
  EXPECT_EQ(conversion.OutsideGridCount(), outside);
}

// Only data sets on Bessel 1841 are shifted, by the run's method; GRS80
// ones never are.
TEST(VertexConversionTest, OnlyTokyoDatumDataSetsAreShifted) {
  const PlaneRectPoint p{-44000, -13500};
  const GeoPoint tokyo = Unshifted(9, p);
  const DatumGrid grid = GridOver({tokyo}, [](std::int32_t, std::int32_t) {
    return GridShift{10.0, -10.0};
  });
  const DatumShift byGrid{DatumShiftMethod::Grid, &grid};
  const GeoPoint translated =
      VertexConversion(9, Tokyo, ByTranslation).Convert(p);
  const GeoPoint gridded = VertexConversion(9, Tokyo, byGrid).Convert(p);
  const GeoPoint grs80 =
      VertexConversion(9, DatumField("JGD2000"), NoShift).Convert(p);
  ASSERT_FALSE(SameBits(translated, tokyo));
  ASSERT_FALSE(SameBits(gridded, tokyo));
  ASSERT_FALSE(SameBits(gridded, translated));
  ASSERT_FALSE(SameBits(grs80, tokyo));
  struct Case {
    const char* datum;
    DatumShift run;
    GeoPoint expected;
  };
  const Case cases[] = {
      {"TOKYO", NoShift, tokyo},         {"TOKYO", ByTranslation, translated},
      {"TOKYO", byGrid, gridded},        {"tokyo", byGrid, gridded},
      {"JGD2000", ByTranslation, grs80}, {"JGD2000", byGrid, grs80},
      {"", ByTranslation, grs80},        {" TOKYO", ByTranslation, grs80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << '"' << c.datum << "\" " << static_cast<int>(c.run.method));
    VertexConversion conversion(9, DatumField(c.datum), c.run);
    EXPECT_TRUE(SameBits(conversion.Convert(p), c.expected));
    EXPECT_EQ(conversion.OutsideGridCount(), 0u);
  }
}

// Damaged vertices: nothing traps, nothing hangs, the point becomes NaN,
// whatever the shift.
TEST(VertexConversionTest, NonFiniteGivesNaN) {
  const DatumGrid grid =
      GridOver({Unshifted(9, {0, 0})}, [](std::int32_t, std::int32_t) {
        return GridShift{10.0, -10.0};
      });
  const PlaneRectPoint damaged[] = {{NaN, 0}, {0, NaN},  {Inf, 0},
                                    {0, Inf}, {-Inf, 0}, {0, -Inf}};
  for (const DatumShift& run :
       {NoShift, ByTranslation, DatumShift{DatumShiftMethod::Grid, &grid}}) {
    VertexConversion conversion(9, Tokyo, run);
    for (const PlaneRectPoint& p : damaged) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(run.method) << ": "
                                      << p.x << ' ' << p.y);
      const GeoPoint r = conversion.Convert(p);
      EXPECT_TRUE(std::isnan(r.latitude));
      EXPECT_TRUE(std::isnan(r.longitude));
    }
  }
}

// Batches of every size give each vertex the very bits it gets alone, in
// every zone's corner and for damaged vertices, whatever the shift; the grid
// counts the same vertices outside it.
TEST(VertexConversionTest, ManyAtOnceAsOneByOne) {
  std::vector<PlaneRectPoint> points = Road(150);
  std::vector<GeoPoint> inGrid;
  for (std::size_t k = 0; k < 40; ++k) {
    inGrid.push_back(Unshifted(9, points[k]));
  }
  const DatumGrid grid = GridOver(inGrid, [](std::int32_t i, std::int32_t j) {
    return GridShift{10.0 + 0.01 * (i % 7), -9.0 + 0.02 * (j % 5)};
  });
  for (const PlaneRectPoint& p :
       {PlaneRectPoint{0, 0}, PlaneRectPoint{300000, -300000},
        PlaneRectPoint{-5000000, 0}, PlaneRectPoint{1e9, 0},
        PlaneRectPoint{NaN, 0}, PlaneRectPoint{0, Inf},
        PlaneRectPoint{-Inf, 1}}) {
    points.push_back(p);
  }
  const std::size_t sizes[] = {1, 13, ZoneConverter::MaxBatch, 2};
  for (const DatumShift& run :
       {NoShift, ByTranslation, DatumShift{DatumShiftMethod::Grid, &grid}}) {
    for (const char* datum : {"TOKYO", "JGD2000"}) {
      for (ZoneNumber zone : {ZoneNumber{1}, ZoneNumber{9}, ZoneNumber{19}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(run.method) << ' '
                                        << datum << ' ' << zone);
        VertexConversion alone(zone, DatumField(datum), run);
        VertexConversion many(zone, DatumField(datum), run);
        std::vector<GeoPoint> batched(points.size());
        for (std::size_t at = 0, k = 0; at < points.size(); ++k) {
          const std::size_t n =
              std::min(sizes[k % std::size(sizes)], points.size() - at);
          many.ConvertMany(std::span(points).subspan(at, n),
                           std::span(batched).subspan(at, n));
          at += n;
        }
        for (std::size_t k = 0; k < points.size(); ++k) {
          SCOPED_TRACE(k);
          EXPECT_TRUE(SameBits(batched[k], alone.Convert(points[k])));
        }
        EXPECT_EQ(many.OutsideGridCount(), alone.OutsideGridCount());
      }
    }
  }
}

}  // namespace
}  // namespace geodesy
