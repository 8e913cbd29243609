// The SVG map as viewers show it: rendered by librsvg's rsvg-convert and by
// a headless Chromium, the one that honours vector-effect (rsvg-convert
// draws a non-scaling stroke scaled all the same).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/trkexport/command_line.h"
#include "export_test_support.h"
#include "headless_browser.h"
#include "map/road_colour.h"
#include "rgb_image.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RgbImage;
using testsupport::ScratchFolder;
using testsupport::ShellQuoted;

// Runs `command` in a shell; true when it ends with status 0.
bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

bool Have(const char* tool) {
  return Shell(std::string("command -v ") + tool + " >/dev/null");
}

bool White(const RgbImage& pic, int x, int y) {
  return pic.Channel(x, y, 0) > 240 && pic.Channel(x, y, 1) > 240 &&
         pic.Channel(x, y, 2) > 240;
}

// The value of attribute `name` in the first element that has it after
// `from`.
double Attribute(const std::string& svg, const std::string& name,
                 std::size_t from = 0) {
  std::size_t p = svg.find(" " + name + "=\"", from);
  return std::stod(svg.substr(p + name.size() + 3));
}

// A track file of one segment through `points` (latitude, longitude).
void WriteTrack(const fs::path& path,
                const std::vector<std::pair<double, double>>& points) {
  std::string text = testsupport::FileHeader;
  text += "\r\nH  " + path.stem().string() + "_1\r\n\r\n";
  for (const auto& [lat, lon] : points) {
    char line[64];
    std::snprintf(line, sizeof line, "T  N%10.7f E%11.7f\r\n", lat, lon);
    text += line;
  }
  testsupport::WriteFile(path, text);
}

// `count` points on a straight line.
std::vector<std::pair<double, double>> Line(double lat0, double lon0,
                                            double lat1, double lon1,
                                            int count) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < count; ++i) {
    double f = static_cast<double>(i) / (count - 1);
    points.emplace_back(lat0 + (lat1 - lat0) * f, lon0 + (lon1 - lon0) * f);
  }
  return points;
}

TEST(SvgRenderTest, RsvgShowsTheTitleOfATallMapInsideThePicture) {
  if (!Have("rsvg-convert") || !Have("python3")) {
    FAIL() << "rsvg-convert and python3 are needed: install the Debian "
              "packages librsvg2-bin and python3";
  }
  // Three degrees from south to north, a fifth of one wide, and a few
  // vertices far off: a narrow frame under a long title.
  ScratchFolder folder;
  WriteTrack(folder.path() / "in" / "NORTH.trk", Line(34, 139, 37, 139.2, 500));
  WriteTrack(folder.path() / "in" / "FAR.trk",
             Line(43, 146, 43.01, 146.01, 10));
  std::string svgPath = folder / "map.svg";
  ASSERT_EQ(
      trkexport::RunCommandLine({"--to", "svg", "-o", svgPath, folder / "in"}),
      0);
  std::string svg = ReadFile(svgPath);
  std::string png = folder / "map.png";
  ASSERT_TRUE(Shell("rsvg-convert -o " + ShellQuoted(png) + " " +
                    ShellQuoted(svgPath)));
  RgbImage pic = testsupport::ReadPng(png, PNG_TO_PPM);
  ASSERT_FALSE(pic.Empty());
  double frameTop = Attribute(svg, "y", svg.find("<road2trk:view"));
  double frameWidth = Attribute(svg, "width", svg.find("<road2trk:view"));
  // Wider than the frame, the title takes lines of its own.
  ASSERT_LT(frameWidth, 450);
  std::size_t titleStart = svg.find("<g class=\"title\"");
  ASSERT_GE(
      std::count(svg.begin() + static_cast<long>(titleStart), svg.end(), '\n'),
      3);
  // Its ink, above the frame, ends short of the picture's right edge.
  int rightmost = -1;
  int lowest = -1;
  for (int y = 0; y < static_cast<int>(frameTop) - 1; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if (!White(pic, x, y)) {
        rightmost = std::max(rightmost, x);
        lowest = y;
      }
    }
  }
  EXPECT_GT(rightmost, static_cast<int>(frameWidth));
  EXPECT_LT(rightmost, pic.width - 8);
  EXPECT_GT(lowest, static_cast<int>(frameTop) - 20);
}

// The width in pixels of a line of `colour` crossing the column `x` near
// the row `y`: the coverage of each pixel (how far from white, over how
// far the colour is) summed over 15 rows each way.
double LineWidth(const RgbImage& pic, int x, int y, const std::string& colour) {
  int c[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = std::stoi(colour.substr(1 + 2 * static_cast<std::size_t>(k), 2),
                     nullptr, 16);
  }
  double full = (255 - c[0]) + (255 - c[1]) + (255 - c[2]);
  double width = 0;
  for (int row = y - 15; row <= y + 15; ++row) {
    double ink = 0;
    for (int k = 0; k < 3; ++k) ink += 255 - pic.Channel(x, row, k);
    width += ink / full;
  }
  return width;
}

TEST(SvgRenderTest, ChromiumDrawsRoadLinesAsThinZoomedFourTimes) {
  std::string missing = testsupport::BrowserMissing();
  ASSERT_EQ(missing, "") << missing;
  ASSERT_TRUE(Have("python3")) << "python3 is needed: install the Debian "
                                  "package python3";
  // A road from west to east crossed by one from south to north; the
  // graticule (every 0.05 degree) keeps clear of the place measured.
  ScratchFolder folder;
  const double lat = 35.2237;
  const double lon = 139.1137;
  WriteTrack(folder.path() / "in" / "EAST.trk", Line(lat, 139, lat, 139.5, 50));
  WriteTrack(folder.path() / "in" / "NORTH.trk",
             Line(35, 139.31, 35.5, 139.31, 50));
  std::string svgPath = folder / "map.svg";
  ASSERT_EQ(
      trkexport::RunCommandLine({"--to", "svg", "-o", svgPath, folder / "in"}),
      0);
  std::string svg = ReadFile(svgPath);
  std::size_t view = svg.find("<road2trk:view");
  double south = Attribute(svg, "south", view);
  double north = Attribute(svg, "north", view);
  double west = Attribute(svg, "west", view);
  double east = Attribute(svg, "east", view);
  double x = Attribute(svg, "x", view) +
             (lon - west) / (east - west) * Attribute(svg, "width", view);
  double y = Attribute(svg, "y", view) +
             (north - lat) / (north - south) * Attribute(svg, "height", view);
  int width = static_cast<int>(Attribute(svg, "width"));
  int height = static_cast<int>(Attribute(svg, "height"));

  // The same picture, its viewBox a quarter as wide and high about the
  // place measured: it is drawn four times larger.
  std::string box =
      "0 0 " + std::to_string(width) + " " + std::to_string(height);
  std::size_t at = svg.find("viewBox=\"" + box + "\"");
  ASSERT_NE(at, std::string::npos);
  std::string zoomed = svg;
  zoomed.replace(at + 9, box.size(),
                 std::to_string(x - width / 8.0) + " " +
                     std::to_string(y - height / 8.0) + " " +
                     std::to_string(width / 4.0) + " " +
                     std::to_string(height / 4.0));
  testsupport::WriteFile(folder.path() / "zoomed.svg", zoomed);

  auto shoot = [&](const std::string& name) {
    fs::path png = folder.path() / (name + ".png");
    testsupport::BrowserRun run = testsupport::Screenshot(
        testsupport::FileUrl(folder.path() / (name + ".svg")), png, 20000,
        {width, height});
    EXPECT_TRUE(run.ran) << run.report;
    RgbImage pic = testsupport::ReadPng(png, PNG_TO_PPM);
    EXPECT_EQ(pic.width, width);
    EXPECT_EQ(pic.height, height);
    return pic;
  };
  RgbImage once = shoot("map");
  RgbImage four = shoot("zoomed");
  ASSERT_FALSE(HasFailure());
  // EAST is the first road.
  std::string colour(maps::RoadColours().Next("EAST"));
  double normal =
      LineWidth(once, static_cast<int>(x), static_cast<int>(y), colour);
  double large = LineWidth(four, width / 2, height / 2, colour);
  // The road is there in both, about its stroke's 2.5 pixels wide, and no
  // wider for the zoom (scaled, it would be 10).
  EXPECT_GT(normal, 1.5);
  EXPECT_LT(normal, 4);
  EXPECT_GT(large, 1.5);
  EXPECT_LT(large, normal * 1.3) << "zoomed " << large << ", at 1x " << normal;
}

}  // namespace
