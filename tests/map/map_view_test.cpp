#include "map/map_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "map/svg_map.h"
#include "map_test_support.h"

namespace maps {
namespace {

constexpr double Pi = 3.14159265358979323846;

std::string Digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", v);
  return text;
}

// `count` vertices on a line from (lat, lon) north-east by `step` degrees.
void Walk(MapSurvey& survey, double lat, double lon, int count, double step) {
  for (int i = 0; i < count; ++i) {
    std::string a = Digits(lat + i * step);
    std::string b = Digits(lon + i * step);
    survey.AddVertex({a, b});
  }
}

TEST(MapSurveyTest, AFarRoadIsAnOutlierAndDoesNotWidenTheView) {
  // Twenty roads around Tokyo in 40 km, one road 900 km away (a wrong
  // zone) with a few percent of the vertices.
  MapSurvey survey;
  for (int r = 0; r < 20; ++r) {
    survey.BeginTrack(std::string("R").append(std::to_string(r)));
    Walk(survey, 35.5 + 0.02 * r, 139.5 + 0.015 * r, 100, 0.0005);
  }
  survey.BeginTrack("FAR");
  Walk(survey, 43.0, 144.0, 40, 0.0005);
  MapView v = survey.View();
  EXPECT_EQ(v.roads, 21u);
  EXPECT_EQ(v.vertices, 2040u);
  EXPECT_EQ(v.outlierVertices, 40u);
  EXPECT_TRUE(v.IsOutlier(43.0, 144.0));
  EXPECT_FALSE(v.IsOutlier(35.5, 139.5));
  EXPECT_FALSE(v.IsOutlier(35.93, 139.83));
  // The view holds the near roads and not much more.
  EXPECT_LE(v.view.south, 35.5);
  EXPECT_GE(v.view.north, 35.5 + 0.02 * 19 + 0.0495);
  EXPECT_LT(v.view.north, 36.2);
  EXPECT_GT(v.view.north, 35.9);
  // Equirectangular at the middle latitude, fitted to 1200 pixels.
  double mid = (v.view.south + v.view.north) / 2;
  EXPECT_NEAR(v.xScale / v.yScale, std::cos(mid * Pi / 180), 1e-12);
  EXPECT_NEAR(std::max(v.width, v.height), 1200, 1e-6);
  EXPECT_NEAR(v.X(v.view.east) - v.X(v.view.west), v.width, 1e-6);
  EXPECT_NEAR(v.Y(v.view.south) - v.Y(v.view.north), v.height, 1e-6);
}

TEST(MapSurveyTest, ClustersThatHoldManyVerticesStayInTheView) {
  // Two data sets 500 km apart, each a third or more of the vertices: both
  // belong to the map.
  MapSurvey survey;
  survey.BeginTrack("A");
  Walk(survey, 35.0, 135.0, 200, 0.001);
  survey.BeginTrack("B");
  Walk(survey, 39.0, 140.0, 100, 0.001);
  MapView v = survey.View();
  EXPECT_EQ(v.outlierVertices, 0u);
  EXPECT_LE(v.view.south, 35.0);
  EXPECT_GE(v.view.north, 39.099);
}

TEST(MapSurveyTest, OnePointStillGivesAPicture) {
  MapSurvey survey;
  survey.BeginTrack("P");
  Walk(survey, 35.0, 139.0, 1, 0);
  MapView v = survey.View();
  EXPECT_TRUE(std::isfinite(v.xScale) && std::isfinite(v.yScale));
  EXPECT_GT(v.width, 100);
  EXPECT_GT(v.height, 100);
  EXPECT_GT(v.X(139.0), v.left);
  EXPECT_LT(v.X(139.0), v.left + v.width);
}

TEST(MapSurveyTest, AVertexAtThePoleGivesAFiniteView) {
  // Regression: the width of a degree of longitude, cos(90°), is nearly 0;
  // widening the view by it gave a view of 10^13 degrees whose graticule
  // never ended.
  MapSurvey survey;
  survey.BeginTrack("P");
  survey.AddVertex({"90.0000000", "-99.9999999"});
  MapView v = survey.View();
  EXPECT_LT(v.view.east - v.view.west, 1.0);
  std::string svg = testsupport::Written([&](markup::OutputStream& out) {
    SvgMapWriter w(out, v);
    w.BeginDocument();
    w.EndDocument();
  });
  EXPECT_LT(svg.size(), 20000u);
}

}  // namespace
}  // namespace maps
