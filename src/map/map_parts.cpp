#include "map/map_parts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace maps {
namespace {

constexpr double Pi = 3.14159265358979323846;
// Web Mercator's edge, as the page's map clamps latitudes.
constexpr double MercatorLimit = 85.0511287798;

// The tile number along one axis at PartPlanZoom of a position in [0, 1].
std::uint32_t TileNumber(double position) {
  constexpr double Tiles = 1 << PartPlanZoom;
  double t = std::floor(position * Tiles);
  return static_cast<std::uint32_t>(std::clamp(t, 0.0, Tiles - 1));
}

// `x`'s 16 bits spread to the even bits.
std::uint32_t Spread(std::uint32_t x) {
  x = (x | (x << 8)) & 0x00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0Fu;
  x = (x | (x << 2)) & 0x33333333u;
  x = (x | (x << 1)) & 0x55555555u;
  return x;
}

}  // namespace

std::uint32_t TileKey(std::int32_t latitude, std::int32_t longitude) {
  double lat = std::clamp(latitude * 1e-7, -MercatorLimit, MercatorLimit);
  double s = std::sin(lat * Pi / 180);
  double u = (longitude * 1e-7 + 180) / 360;
  double v = 0.5 - std::log((1 + s) / (1 - s)) / (4 * Pi);
  return Spread(TileNumber(u)) | Spread(TileNumber(v)) << 1;
}

void PartSurvey::AddSegment(std::span<const FixedPoint> line) {
  std::int32_t south = 0, north = 0, west = 0, east = 0;
  if (!line.empty()) {
    south = north = line.front().latitude;
    west = east = line.front().longitude;
  }
  for (const FixedPoint& p : line) {
    south = std::min(south, p.latitude);
    north = std::max(north, p.latitude);
    west = std::min(west, p.longitude);
    east = std::max(east, p.longitude);
  }
  keys_.push_back(
      TileKey(static_cast<std::int32_t>((std::int64_t{south} + north) / 2),
              static_cast<std::int32_t>((std::int64_t{west} + east) / 2)));
  counts_.push_back(static_cast<std::uint32_t>(line.size()));
}

PartPlan PartSurvey::Plan(std::uint64_t limit) const {
  const std::size_t n = keys_.size();
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(
      order.begin(), order.end(),
      [&](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
  PartPlan plan;
  plan.partOfSegment.assign(n, 0);
  // Splits the tile of the sorted segments [first, last) at `zoom` while it
  // holds too many vertices; its children's keys share the tile's bits.
  auto split = [&](auto& self, std::size_t first, std::size_t last,
                   int zoom) -> void {
    std::uint64_t vertices = 0;
    for (std::size_t i = first; i < last; ++i) vertices += counts_[order[i]];
    if (vertices <= limit || zoom == PartPlanZoom) {
      auto part = static_cast<std::uint32_t>(plan.partVertices.size());
      for (std::size_t i = first; i < last; ++i) {
        plan.partOfSegment[order[i]] = part;
      }
      plan.partVertices.push_back(vertices);
      plan.partSegments.push_back(last - first);
      return;
    }
    const int shift = 2 * (PartPlanZoom - zoom - 1);
    std::size_t start = first;
    while (start < last) {
      const std::uint32_t child = keys_[order[start]] >> shift;
      std::size_t end = start;
      while (end < last && keys_[order[end]] >> shift == child) ++end;
      self(self, start, end, zoom + 1);
      start = end;
    }
  };
  if (n > 0) split(split, 0, n, 0);
  return plan;
}

}  // namespace maps
