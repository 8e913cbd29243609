// The data parts of a map folder: when a page cannot hold every vertex, its
// overview is thinned (thinning.h) and every segment goes, at full detail,
// into one part of the folder, loaded by the page for the area in view.
//
// A segment's part is the leaf of a quadtree of Web Mercator tiles that
// holds the middle of the segment's box: a tile is split in four, down to
// zoom PartPlanZoom, while its segments hold more than a leaf's vertices.
// The leaves are numbered in the quadtree's order (Morton order: north-west,
// north-east, south-west, south-east), so that parts near each other have
// numbers near each other. A part's segments may reach out of its tile: the
// page knows each part by the box of its vertices, not by its tile.
#ifndef ROAD2TRK_MAP_MAP_PARTS_H_
#define ROAD2TRK_MAP_MAP_PARTS_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "map/thinning.h"

namespace maps {

// The deepest zoom of the quadtree: tiles of about 600 m at the equator.
inline constexpr int PartPlanZoom = 16;
// The most vertices a part holds unless its tile is at PartPlanZoom: about
// 900 KB of script, decoded in a few tens of milliseconds.
inline constexpr std::uint64_t PartVertexLimit = 131072;

// Which part each segment of the map goes into, in the order the segments
// are read.
struct PartPlan {
  std::vector<std::uint32_t> partOfSegment;
  std::vector<std::uint64_t> partVertices;  // each part's vertices
  std::vector<std::uint64_t> partSegments;  // and segments
};

// The first reading's notes for the plan: each segment's place and size.
class PartSurvey {
 public:
  // Notes a segment (its vertices in 1e-7 degree; it may have none).
  void AddSegment(std::span<const FixedPoint> line);
  // The plan with at most `limit` vertices a part (but at PartPlanZoom).
  PartPlan Plan(std::uint64_t limit = PartVertexLimit) const;

 private:
  std::vector<std::uint32_t> keys_;    // the middle's tile, Morton order
  std::vector<std::uint32_t> counts_;  // vertices
};

// Where the parts go: files of the map folder, each written whole.
class PartFiles {
 public:
  virtual ~PartFiles() = default;
  // Writes `text` as the folder's file parts/`name`; false when that
  // failed (the implementation keeps why, and the writer writes no more).
  virtual bool Write(std::string_view name, std::string_view text) = 0;
};

// Implementation details follow.

// The Morton key of the tile at PartPlanZoom that holds the point (1e-7
// degree): x and y's bits interleaved, x's lowest bit the key's lowest.
std::uint32_t TileKey(std::int32_t latitude, std::int32_t longitude);

}  // namespace maps

#endif  // ROAD2TRK_MAP_MAP_PARTS_H_
