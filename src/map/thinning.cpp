#include "map/thinning.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace maps {
namespace {

constexpr double Pi = 3.14159265358979323846;
// Metres in a degree of the GRS80 equator.
constexpr double MetresPerDegree = 6378137.0 * Pi / 180;

struct Range {
  std::size_t first;
  std::size_t last;
  double limit;  // the weight of the vertex that made the range
};

// The tolerance `weight` rounded up to whole centimetres.
double CentimetresAbove(double weight) {
  double centimetres = std::ceil(weight * 100);
  double tolerance = centimetres / 100;
  if (tolerance < weight) tolerance = (centimetres + 1) / 100;
  return tolerance;
}

}  // namespace

void DouglasPeuckerWeights(std::span<const FixedPoint> line,
                           std::vector<float>& weights) {
  std::size_t n = line.size();
  weights.assign(n, 0.0f);
  if (n == 0) return;
  constexpr float Infinite = std::numeric_limits<float>::infinity();
  weights.front() = Infinite;
  weights.back() = Infinite;
  if (n < 3) return;
  // Metres east and north of the first vertex.
  const FixedPoint origin = line.front();
  double xScale =
      MetresPerDegree * 1e-7 *
      std::cos(static_cast<double>(origin.latitude) * 1e-7 * Pi / 180);
  double yScale = MetresPerDegree * 1e-7;
  auto x = [&](std::size_t i) {
    return static_cast<double>(std::int64_t{line[i].longitude} -
                               origin.longitude) *
           xScale;
  };
  auto y = [&](std::size_t i) {
    return static_cast<double>(std::int64_t{line[i].latitude} -
                               origin.latitude) *
           yScale;
  };
  std::vector<Range> ranges;
  ranges.push_back({0, n - 1, std::numeric_limits<double>::infinity()});
  while (!ranges.empty()) {
    Range r = ranges.back();
    ranges.pop_back();
    if (r.last - r.first < 2) continue;
    double ax = x(r.first), ay = y(r.first);
    double dx = x(r.last) - ax, dy = y(r.last) - ay;
    double length2 = dx * dx + dy * dy;
    std::size_t farthest = r.first + 1;
    double farthestDistance = -1;
    for (std::size_t i = r.first + 1; i < r.last; ++i) {
      double px = x(i) - ax, py = y(i) - ay;
      // The nearest point of the chord, as a share of it.
      double t = length2 > 0
                     ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0)
                     : 0.0;
      double distance = std::hypot(px - t * dx, py - t * dy);
      if (distance > farthestDistance) {
        farthestDistance = distance;
        farthest = i;
      }
    }
    auto weight = static_cast<float>(std::min(farthestDistance, r.limit));
    weights[farthest] = weight;
    ranges.push_back({r.first, farthest, static_cast<double>(weight)});
    ranges.push_back({farthest, r.last, static_cast<double>(weight)});
  }
}

void ThinningPlan::AddLine(std::span<const float> weights) {
  vertices_ += weights.size();
  if (weights.size() > 2) {
    inner_.insert(inner_.end(), weights.begin() + 1, weights.end() - 1);
  }
}

ThinningPlan::Result ThinningPlan::ToleranceFor(std::uint64_t limit) {
  Result result;
  result.kept = vertices_;
  if (vertices_ <= limit) return result;
  result.thinned = true;
  std::uint64_t ends = vertices_ - inner_.size();
  if (ends >= limit) {
    // Only the ends stay.
    float largest = 0;
    for (float w : inner_) largest = std::max(largest, w);
    result.tolerance = CentimetresAbove(static_cast<double>(largest));
  } else {
    // The inner vertex that would be one too many: the tolerance must reach
    // its weight.
    auto surplus = inner_.begin() + static_cast<std::ptrdiff_t>(limit - ends);
    std::nth_element(inner_.begin(), surplus, inner_.end(),
                     std::greater<float>());
    result.tolerance = CentimetresAbove(static_cast<double>(*surplus));
  }
  result.kept = ends;
  for (float w : inner_) {
    if (Kept(w, result.tolerance)) ++result.kept;
  }
  return result;
}

}  // namespace maps
