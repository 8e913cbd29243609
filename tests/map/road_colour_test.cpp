#include "map/road_colour.h"

#include <gtest/gtest.h>

namespace trkexport {
namespace {

// Colours worked out apart from the program: FNV-1a (32 bits) over the
// name's UTF-8 bytes, MurmurHash3's 32-bit finaliser, hue = h % 360 degrees,
// saturation 0.65 + 0.1 * ((h >> 9) % 3), lightness 0.32 + 0.08 * ((h >> 11)
// % 3), turned into RGB by Python's colorsys.hls_to_rgb and rounded to the
// nearest of 0-255.
struct ColourCase {
  const char* name;
  const char* colour;
};
const ColourCase ColourCases[] = {
    {"ROUTE", "#ca9a2b"},     // hue 42, saturation 0.65, lightness 0.48
    {"国道１号", "#87851d"},  // hue 59, 0.65, 0.32
    {"ROAD1", "#bd210f"},     // hue 6, 0.85, 0.40
    {"ROAD2", "#1e871d"},     // hue 119, 0.65, 0.32
    {"A&B", "#a8249f"},       // hue 304, 0.65, 0.40
    {"", "#2475a8"},          // hue 203, 0.65, 0.40
};

TEST(RoadColourTest, ColourComesFromTheNamesBytes) {
  for (const ColourCase& c : ColourCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoadColour(c.name), c.colour);
  }
}

}  // namespace
}  // namespace trkexport
