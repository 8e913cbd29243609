// Thinning road lines for a map page: Douglas–Peucker with a tolerance in
// metres, chosen as the smallest that brings a page under its vertex limit.
//
// Each vertex of a line gets a weight: the largest tolerance at which
// Douglas–Peucker (always splitting at the farthest vertex, the first of
// equals) still keeps it. The line's ends weigh +infinity; an inner vertex
// weighs its distance from the chord of the range it splits, but no more
// than the vertex that made that range. Douglas–Peucker with tolerance t
// keeps exactly the vertices whose weight exceeds t, so one pass over every
// line tells how many vertices any tolerance keeps.
//
// Distances are in metres on a plane tangent at the line's first vertex:
// x = longitude · cos(first latitude), y = latitude, both in degrees times
// 111319.49 m (a degree on the GRS80 equator), each vertex's distance taken
// to the nearest point of the chord.
#ifndef ROAD2TRK_MAP_THINNING_H_
#define ROAD2TRK_MAP_THINNING_H_

#include <cstdint>
#include <span>
#include <vector>

namespace maps {

// A position in units of 1e-7 degree (the track files' last digit).
struct FixedPoint {
  std::int32_t latitude = 0;
  std::int32_t longitude = 0;
};

// Replaces `weights` with one weight per vertex of `line` (metres, as
// float: the same value wherever it is computed again).
void DouglasPeuckerWeights(std::span<const FixedPoint> line,
                           std::vector<float>& weights);

// The weights a page's lines hold and the tolerance that brings them to a
// limit.
class ThinningPlan {
 public:
  // Notes the weights of one line (DouglasPeuckerWeights).
  void AddLine(std::span<const float> weights);
  std::uint64_t Vertices() const { return vertices_; }

  struct Result {
    bool thinned = false;    // more than `limit` vertices: thin with tolerance
    double tolerance = 0;    // metres, a whole number of centimetres
    std::uint64_t kept = 0;  // the vertices a page keeps
  };
  // The smallest tolerance, in whole centimetres, that keeps at most `limit`
  // vertices. The ends of every line are always kept: when they alone pass
  // the limit, the tolerance drops every inner vertex. Reorders the weights.
  Result ToleranceFor(std::uint64_t limit);

 private:
  std::vector<float> inner_;  // the weights of inner vertices
  std::uint64_t vertices_ = 0;
};

// True when a vertex of weight `weight` stays at `tolerance`.
inline bool Kept(float weight, double tolerance) {
  return static_cast<double>(weight) > tolerance;
}

}  // namespace maps

#endif  // ROAD2TRK_MAP_THINNING_H_
