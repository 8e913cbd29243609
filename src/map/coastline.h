// The coastlines the maps draw under the roads: Natural Earth's 1:10m land
// around Japan (122-154 degrees east, 20-46 degrees north), compiled in
// from third_party/world-atlas (CoastlineText). The SVG map draws them in
// its frame (svg_map.h); the page gets them as text and draws them itself
// (html_map.h).
#ifndef ROAD2TRK_MAP_COASTLINE_H_
#define ROAD2TRK_MAP_COASTLINE_H_

#include <cstdint>
#include <vector>

namespace maps {

// The colour of the coastlines on both maps, darker than the graticule and
// paler than any road.
inline constexpr char CoastlineColour[] = "#7b8794";

struct CoastPoint {
  std::int32_t longitude;  // thousandths of a degree
  std::int32_t latitude;
};

// The lines of the coastlines, read once from the compiled-in text.
const std::vector<std::vector<CoastPoint>>& Coastlines();

}  // namespace maps

#endif  // ROAD2TRK_MAP_COASTLINE_H_
