#include "map/road_colour.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace trkexport {

std::string RoadColour(std::string_view name) {
  // FNV-1a over the name's bytes picks hue, saturation and lightness; the
  // lightness stays dark enough to show on white.
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  // MurmurHash3's finaliser: names that differ in their last byte alone
  // get far-apart hues.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  double hue = static_cast<double>(h % 360);
  double saturation = 0.65 + 0.1 * static_cast<double>((h >> 9) % 3);
  double lightness = 0.32 + 0.08 * static_cast<double>((h >> 11) % 3);
  double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
  double x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1));
  double m = lightness - c / 2;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue / 60)) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    default:
      r = c;
      b = x;
      break;
  }
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x",
                static_cast<int>(std::lround((r + m) * 255)),
                static_cast<int>(std::lround((g + m) * 255)),
                static_cast<int>(std::lround((b + m) * 255)));
  return text;
}

}  // namespace trkexport
