// The coastlines the maps draw under the roads: Natural Earth's 1:10m land
// around Japan (122-154 degrees east, 20-46 degrees north), compiled in
// from third_party/world-atlas (CoastlineText). The SVG map draws them in
// its frame; the page gets them as text and draws them itself.
#ifndef ROAD2TRK_EXPORT_COASTLINE_H_
#define ROAD2TRK_EXPORT_COASTLINE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "export/svg_map.h"

namespace trkexport {

// The colour of the coastlines on both maps, darker than the graticule and
// paler than any road.
inline constexpr char CoastlineColour[] = "#7b8794";

struct CoastPoint {
  std::int32_t longitude;  // thousandths of a degree
  std::int32_t latitude;
};

// The lines of the coastlines, read once from the compiled-in text.
const std::vector<std::vector<CoastPoint>>& Coastlines();

// Appends to `out` the SVG element of the coastlines in `view`'s frame:
// a path of the lines that reach into the frame, clipped to it (by a
// clipPath of the id "frame", which it defines), a point left out when it
// lies within half a pixel of the last one drawn. Nothing when no line
// reaches into the frame.
void AppendCoastlines(std::string& out, const MapView& view);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_COASTLINE_H_
