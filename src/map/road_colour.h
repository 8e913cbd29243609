// The colour a road is drawn in, on the SVG map and on the page alike: a
// fixed palette of colours chosen to be told apart (tools/make_road_palette.py:
// sRGB colours of CIELAB lightness 30-65 and chroma 30 or more, each the
// farthest by CIEDE2000 from those before it; no two of them are closer
// than 12). A road's colour is the palette's entry at the hash of its name,
// so that it stays the same from run to run; a road that would take the
// entry of the road before it (its neighbour in the legend) takes the
// next one.
#ifndef ROAD2TRK_MAP_ROAD_COLOUR_H_
#define ROAD2TRK_MAP_ROAD_COLOUR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace maps {

inline constexpr std::array<std::string_view, 40> RoadPalette = {
    "#1f77b4", "#88aa00", "#ff5500", "#ff00ee", "#115533", "#773344", "#775500",
    "#00aa99", "#5500dd", "#ee7788", "#8877aa", "#cc8800", "#aa2200", "#008822",
    "#33aacc", "#aa2299", "#444477", "#dd0044", "#7799ff", "#8855ff", "#aa6655",
    "#556600", "#cc88bb", "#ee0088", "#77aa77", "#998844", "#aa5500", "#3355cc",
    "#007766", "#995577", "#774422", "#ff4444", "#dd8866", "#bb77ee", "#008899",
    "#0099ee", "#7755aa", "#990022", "#22aa00", "#6677cc",
};

// The palette entry of a road's name alone: FNV-1a over its bytes, mixed by
// MurmurHash3's finaliser (names that differ in one byte land far apart).
inline std::size_t PaletteIndexOf(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h % RoadPalette.size();
}

// The colours of the roads of a map, asked for in road order.
class RoadColours {
 public:
  // "#rrggbb" for the next road.
  std::string_view Next(std::string_view name) {
    std::size_t index = PaletteIndexOf(name);
    if (index == previous_) index = (index + 1) % RoadPalette.size();
    previous_ = index;
    return RoadPalette[index];
  }

 private:
  // The road before's entry; none (the palette's size) before the first.
  std::size_t previous_ = RoadPalette.size();
};

}  // namespace maps

#endif  // ROAD2TRK_MAP_ROAD_COLOUR_H_
