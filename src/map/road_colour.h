// The colour a road is drawn in, on the SVG map and on the page alike.
#ifndef ROAD2TRK_MAP_ROAD_COLOUR_H_
#define ROAD2TRK_MAP_ROAD_COLOUR_H_

#include <string>
#include <string_view>

namespace trkexport {

// The road's colour, from its name's bytes alone: "#rrggbb", its hue,
// saturation and lightness picked by a hash of the name, the lightness dark
// enough to show on white.
std::string RoadColour(std::string_view name);

}  // namespace trkexport

#endif  // ROAD2TRK_MAP_ROAD_COLOUR_H_
