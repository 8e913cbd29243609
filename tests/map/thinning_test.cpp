#include "map/thinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace maps {
namespace {

constexpr double Pi = 3.14159265358979323846;

// Douglas–Peucker as usually written: keep the ends, find the farthest
// vertex of the range, keep it and recurse when it lies farther than the
// tolerance. Distances in metres as thinning.h gives them.
class ClassicDouglasPeucker {
 public:
  ClassicDouglasPeucker(const std::vector<FixedPoint>& line, double tolerance)
      : line_(line), tolerance_(tolerance), kept_(line.size(), false) {
    if (line.empty()) return;
    kept_.front() = kept_.back() = true;
    cosine_ = std::cos(line[0].latitude * 1e-7 * Pi / 180);
    Split(0, line.size() - 1);
  }
  const std::vector<bool>& Kept() const { return kept_; }

 private:
  double X(std::size_t i) const {
    return (line_[i].longitude - line_[0].longitude) * 1e-7 * 6378137.0 * Pi /
           180 * cosine_;
  }
  double Y(std::size_t i) const {
    return (line_[i].latitude - line_[0].latitude) * 1e-7 * 6378137.0 * Pi /
           180;
  }
  void Split(std::size_t first, std::size_t last) {
    if (last <= first + 1) return;
    double bestDistance = -1;
    std::size_t best = first + 1;
    for (std::size_t i = first + 1; i < last; ++i) {
      double ax = X(first), ay = Y(first);
      double bx = X(last), by = Y(last);
      double px = X(i), py = Y(i);
      double dx = bx - ax, dy = by - ay;
      double length2 = dx * dx + dy * dy;
      double t = 0;
      if (length2 > 0) {
        t = std::fmin(
            1, std::fmax(0, ((px - ax) * dx + (py - ay) * dy) / length2));
      }
      double distance = std::hypot(px - ax - t * dx, py - ay - t * dy);
      if (distance > bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    if (bestDistance <= tolerance_) return;
    kept_[best] = true;
    Split(first, best);
    Split(best, last);
  }

  const std::vector<FixedPoint>& line_;
  double tolerance_;
  std::vector<bool> kept_;
  double cosine_ = 1;
};

// A road-like random walk near (35 N, 139 E): steps of 8 to 80 m, the
// heading turning a little at each.
std::vector<FixedPoint> RandomRoad(std::mt19937& random, std::size_t n) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<FixedPoint> line;
  double lat = 35 + unit(random), lon = 139 + unit(random);
  double heading = unit(random) * 2 * Pi;
  for (std::size_t i = 0; i < n; ++i) {
    line.push_back({static_cast<std::int32_t>(std::lround(lat * 1e7)),
                    static_cast<std::int32_t>(std::lround(lon * 1e7))});
    heading += (unit(random) - 0.5) * 1.2;
    double step = 8 + unit(random) * 72;
    lat += step * std::sin(heading) / 111319.49;
    lon += step * std::cos(heading) / 111319.49 / std::cos(lat * Pi / 180);
  }
  return line;
}

TEST(DouglasPeuckerWeightsTest, KeepsWhatDouglasPeuckerKeepsAtAnyTolerance) {
  std::mt19937 random(23);
  std::vector<float> weights;
  for (std::size_t n : {0u, 1u, 2u, 3u, 10u, 200u}) {
    for (int round = 0; round < 5; ++round) {
      std::vector<FixedPoint> line = RandomRoad(random, n);
      DouglasPeuckerWeights(line, weights);
      ASSERT_EQ(weights.size(), n);
      for (double tolerance : {0.5, 2.0, 5.0, 12.5, 40.0, 1000.0}) {
        SCOPED_TRACE(testing::Message() << n << " vertices, " << tolerance);
        std::vector<bool> expected =
            ClassicDouglasPeucker(line, tolerance).Kept();
        for (std::size_t i = 0; i < n; ++i) {
          EXPECT_EQ(Kept(weights[i], tolerance), expected[i]) << i;
        }
      }
    }
  }
}

TEST(DouglasPeuckerWeightsTest, WeightsAreDistancesInMetres) {
  // On the equator a 1e-7 degree step is 1.11319 cm either way: the middle
  // vertex lies 100 km (8983153 units) beside a chord 2000 km long.
  const std::vector<FixedPoint> line = {
      {0, 0}, {8983153, 89831528}, {0, 179663056}};
  std::vector<float> weights;
  DouglasPeuckerWeights(line, weights);
  EXPECT_TRUE(std::isinf(weights[0]));
  EXPECT_NEAR(weights[1], 100000.0, 1.0);
  EXPECT_TRUE(std::isinf(weights[2]));
  // A line that doubles back: its middle vertex lies on the line through
  // the chord but 100 km beyond the chord's end, and its distance is that.
  const std::vector<FixedPoint> back = {{0, 0}, {0, 17966306}, {0, 8983153}};
  DouglasPeuckerWeights(back, weights);
  EXPECT_NEAR(weights[1], 100000.0, 1.0);
}

TEST(ThinningPlanTest, SmallestToleranceInCentimetresUnderTheLimit) {
  std::mt19937 random(5);
  ThinningPlan plan;
  std::vector<std::vector<float>> lines;
  std::vector<float> weights;
  for (int i = 0; i < 40; ++i) {
    DouglasPeuckerWeights(RandomRoad(random, 1 + random() % 300), weights);
    plan.AddLine(weights);
    lines.push_back(weights);
  }
  auto keptAt = [&](double tolerance) {
    std::uint64_t kept = 0;
    for (const auto& line : lines) {
      for (float w : line) kept += Kept(w, tolerance) ? 1u : 0u;
    }
    return kept;
  };
  std::uint64_t total = plan.Vertices();
  ASSERT_GT(total, 2000u);

  ThinningPlan::Result none = plan.ToleranceFor(total);
  EXPECT_FALSE(none.thinned);
  EXPECT_EQ(none.kept, total);

  for (std::uint64_t limit :
       {total - 1, total / 2, total / 5, std::uint64_t{100}}) {
    SCOPED_TRACE(limit);
    ThinningPlan::Result r = plan.ToleranceFor(limit);
    EXPECT_TRUE(r.thinned);
    EXPECT_EQ(r.kept, keptAt(r.tolerance));
    EXPECT_LE(r.kept, limit);
    // Whole centimetres, and one less would keep too many.
    EXPECT_NEAR(r.tolerance * 100, std::round(r.tolerance * 100), 1e-6);
    if (r.tolerance >= 0.01) {
      EXPECT_GT(keptAt(r.tolerance - 0.01), limit);
    }
  }
}

TEST(ThinningPlanTest, EndsAloneOverTheLimitKeepOnlyTheEnds) {
  ThinningPlan plan;
  std::vector<float> weights;
  std::mt19937 random(9);
  std::uint64_t ends = 0;
  for (std::size_t n : {1u, 2u, 5u, 50u}) {
    DouglasPeuckerWeights(RandomRoad(random, n), weights);
    plan.AddLine(weights);
    ends += n == 1 ? 1 : 2;
  }
  ThinningPlan::Result r = plan.ToleranceFor(3);
  EXPECT_TRUE(r.thinned);
  EXPECT_EQ(r.kept, ends);
}

}  // namespace
}  // namespace maps
