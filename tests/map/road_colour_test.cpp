#include "map/road_colour.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

namespace maps {
namespace {

struct Lab {
  double l, a, b;
};

constexpr double Pi = 3.14159265358979323846;
double Radians(double degrees) { return degrees * Pi / 180; }
double Degrees(double radians) { return radians * 180 / Pi; }

// "#rrggbb" (sRGB, D65) in CIELAB.
Lab LabOf(std::string_view colour) {
  std::array<double, 3> linear{};
  for (std::size_t i = 0; i < 3; ++i) {
    double c =
        std::stoi(std::string(colour.substr(1 + 2 * i, 2)), nullptr, 16) /
        255.0;
    linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  auto [r, g, b] = linear;
  double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  auto f = [](double t) {
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// CIEDE2000 (Sharma, Wu and Dalal's formulation).
double DeltaE2000(const Lab& p, const Lab& q) {
  double c1 = std::hypot(p.a, p.b);
  double c2 = std::hypot(q.a, q.b);
  double cm7 = std::pow((c1 + c2) / 2, 7);
  double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
  double a1 = (1 + g) * p.a;
  double a2 = (1 + g) * q.a;
  double c1p = std::hypot(a1, p.b);
  double c2p = std::hypot(a2, q.b);
  auto hue = [](double b, double a) {
    double h = Degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  double h1 = hue(p.b, a1);
  double h2 = hue(q.b, a2);
  double dh = 0;
  double hm = h1 + h2;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
    hm = std::fabs(h1 - h2) <= 180 ? (h1 + h2) / 2
         : h1 + h2 < 360           ? (h1 + h2 + 360) / 2
                                   : (h1 + h2 - 360) / 2;
  }
  double dL = q.l - p.l;
  double dC = c2p - c1p;
  double dH = 2 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2));
  double lm = (p.l + q.l) / 2;
  double cm = (c1p + c2p) / 2;
  double t = 1 - 0.17 * std::cos(Radians(hm - 30)) +
             0.24 * std::cos(Radians(2 * hm)) +
             0.32 * std::cos(Radians(3 * hm + 6)) -
             0.20 * std::cos(Radians(4 * hm - 63));
  double theta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  double rc =
      2 * std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7)));
  double sl =
      1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
  double sc = 1 + 0.045 * cm;
  double sh = 1 + 0.015 * cm * t;
  double rt = -std::sin(Radians(2 * theta)) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) +
                   std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

TEST(RoadColourTest, DistanceMatchesPublishedPairs) {
  // From Sharma, Wu and Dalal's test data for CIEDE2000.
  const std::pair<std::pair<Lab, Lab>, double> pairs[] = {
      {{{50, 2.6772, -79.7751}, {50, 0, -82.7485}}, 2.0425},
      {{{50, 0, 0}, {50, -1, 2}}, 2.3669},
      {{{50, 2.49, -0.001}, {50, -2.49, 0.0009}}, 7.1792},
      {{{50, 2.5, 0}, {73, 25, -18}}, 27.1492},
      {{{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}}, 1.2644},
  };
  for (const auto& [colours, expected] : pairs) {
    EXPECT_NEAR(DeltaE2000(colours.first, colours.second), expected, 1e-4);
  }
}

TEST(RoadColourTest, NoTwoColoursCloserThanTwelveInCiede2000) {
  ASSERT_GE(RoadPalette.size(), 40u);
  double nearest = 1e9;
  for (std::size_t i = 0; i < 40; ++i) {
    Lab lab = LabOf(RoadPalette[i]);
    // Dark and strong enough to show on white and on the pale outline.
    EXPECT_GE(lab.l, 30) << RoadPalette[i];
    EXPECT_LE(lab.l, 65.5) << RoadPalette[i];
    for (std::size_t j = 0; j < i; ++j) {
      double d = DeltaE2000(lab, LabOf(RoadPalette[j]));
      EXPECT_GE(d, 12) << RoadPalette[i] << " " << RoadPalette[j];
      nearest = std::min(nearest, d);
    }
  }
  EXPECT_GT(nearest, 12);
}

TEST(RoadColourTest, ColourByNameAndNeverTheSameAsTheRoadBefore) {
  // Stable: the name alone picks the entry.
  EXPECT_EQ(RoadColours().Next("国道１号"),
            RoadPalette[PaletteIndexOf("国道１号")]);
  // Names whose entries repeat: the second of two neighbours moves on.
  std::string first = "A";
  std::string second;
  for (int i = 0; second.empty(); ++i) {
    std::string name = "B";
    name += std::to_string(i);
    if (name != first && PaletteIndexOf(name) == PaletteIndexOf(first)) {
      second = name;
    }
  }
  RoadColours colours;
  std::size_t index = PaletteIndexOf(first);
  EXPECT_EQ(colours.Next(first), RoadPalette[index]);
  EXPECT_EQ(colours.Next(second), RoadPalette[(index + 1) % 40]);
  // A third with the same entry takes it again: its neighbour has moved on.
  EXPECT_EQ(colours.Next(first), RoadPalette[index]);
  // Across many roads no neighbours share a colour, and most entries show.
  RoadColours many;
  std::set<std::string_view> seen;
  std::string_view last;
  for (int i = 0; i < 400; ++i) {
    std::string name = "ROAD";
    name += std::to_string(i);
    std::string_view c = many.Next(name);
    EXPECT_NE(c, last) << i;
    last = c;
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 40u);
}

}  // namespace
}  // namespace maps
