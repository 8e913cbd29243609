#include "map/svg_map.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "map/road_colour.h"
#include "map/text_measure.h"
#include "map_test_support.h"

namespace maps {
namespace {

std::string Digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", v);
  return text;
}

TEST(SvgMapTest, RoadsHaveTitlesAndColoursAndOutliersAreNamed) {
  MapSurvey survey;
  auto feed = [](auto& t, bool far) {
    t.BeginSegment();
    for (int i = 0; i < 50; ++i) {
      std::string a = Digits(far ? 43.0 : 35.5 + i * 0.001);
      std::string b = Digits(far ? 144.0 : 139.5 + i * 0.001);
      t.AddVertex({a, b});
    }
    t.EndSegment();
  };
  const char* names[] = {"国道１号", "市道", "A&B", "Z1",  "Z2",  "Z3",
                         "Z4",       "Z5",   "Z6",  "Z7",  "Z8",  "Z9",
                         "Z10",      "Z11",  "Z12", "Z13", "Z14", "Z15",
                         "Z16",      "Z17",  "Z18", "FAR"};
  for (const char* n : names) {
    survey.BeginTrack(n);
    feed(survey, std::string(n) == "FAR");
  }
  std::string svg = testsupport::Written([&](markup::OutputStream& out) {
    SvgMapWriter w(out, survey.View());
    w.BeginDocument();
    for (const char* n : names) {
      w.BeginTrack(n);
      feed(w, std::string(n) == "FAR");
      w.EndTrack();
    }
    w.EndDocument();
  });
  EXPECT_NE(
      svg.find("<g stroke=\"" + std::string(RoadColours().Next("国道１号")) +
               "\"><title>国道１号</title><path "
               "vector-effect=\"non-scaling-stroke\" d=\"M"),
      std::string::npos);
  EXPECT_NE(svg.find("<title>A&amp;B</title>"), std::string::npos);
  // The far road draws nothing but a marked label with its position.
  EXPECT_NE(svg.find("<title>FAR</title><path "
                     "vector-effect=\"non-scaling-stroke\" d=\"\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find(">FAR 43.00°N 144.00°E</text>"), std::string::npos);
  EXPECT_NE(svg.find("km</text>"), std::string::npos);
  EXPECT_NE(svg.find("°N</text>"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // The coastlines' credits, one well-formed comment (no "--" inside)
  // between the XML declaration and the picture.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- ";
  ASSERT_EQ(svg.rfind(head, 0), 0u);
  const std::size_t end = svg.find("-->\n<svg ");
  ASSERT_NE(end, std::string::npos);
  const std::string comment = svg.substr(head.size(), end - head.size());
  EXPECT_EQ(comment.find("--"), std::string::npos);
  for (const char* credit : {"Natural Earth", "public domain", "world-atlas",
                             "ISC", "MIT", "THIRD-PARTY-NOTICES.txt"}) {
    EXPECT_NE(comment.find(credit), std::string::npos) << credit;
  }
}

using Points = std::vector<std::pair<double, double>>;  // latitude, longitude
struct Road {
  std::string name;
  std::vector<Points> segments;
};

template <typename MapReading>
void Feed(MapReading& visitor, const Road& road) {
  for (const Points& segment : road.segments) {
    visitor.BeginSegment();
    for (const auto& [lat, lon] : segment) {
      std::string a = Digits(lat);
      std::string b = Digits(lon);
      visitor.AddVertex({a, b});
    }
    visitor.EndSegment();
  }
}

// The map of `roads`, as trkexport draws it; its view in `view`.
std::string Map(const std::vector<Road>& roads, MapView& view) {
  MapSurvey survey;
  for (const Road& r : roads) {
    survey.BeginTrack(r.name);
    Feed(survey, r);
  }
  view = survey.View();
  return testsupport::Written([&](markup::OutputStream& out) {
    SvgMapWriter w(out, view);
    w.BeginDocument();
    for (const Road& r : roads) {
      w.BeginTrack(r.name);
      Feed(w, r);
      w.EndTrack();
    }
    w.EndDocument();
  });
}

// The texts of the elements `tag` inside the group of class `group`.
std::vector<std::string> TextsIn(const std::string& svg,
                                 const std::string& group) {
  std::vector<std::string> texts;
  std::size_t at = svg.find("<g class=\"" + group + "\"");
  if (at == std::string::npos) return texts;
  std::size_t end = svg.find("</g>", at);
  for (at = svg.find("<text", at); at < end; at = svg.find("<text", at)) {
    at = svg.find('>', at) + 1;
    texts.push_back(svg.substr(at, svg.find("</text>", at) - at));
  }
  return texts;
}

TEST(SvgMapTest, TheLegendNamesEveryRoadOrTheFortyLargest) {
  struct Case {
    const char* what;
    std::vector<int> vertices;  // of each road, in order
  };
  std::vector<int> distinct;  // 45 roads of 1 to 45 vertices, shuffled
  for (int i = 0; i < 45; ++i) distinct.push_back((i * 7) % 45 + 1);
  const Case cases[] = {
      {"a few roads, one of them empty", {30, 1, 0, 12}},
      {"forty", std::vector<int>(40, 3)},
      {"forty-five of different sizes", distinct},
      {"forty-two of one size: the first forty", std::vector<int>(42, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Road> roads;
    for (std::size_t r = 0; r < c.vertices.size(); ++r) {
      Points points;
      for (int i = 0; i < c.vertices[r]; ++i) {
        points.emplace_back(35 + 0.01 * static_cast<double>(r),
                            139 + 0.001 * i);
      }
      roads.push_back({(r % 2 ? "県道" : "R") + std::to_string(r), {points}});
    }
    // Listed: those of which fewer than 40 roads have more vertices, or
    // as many with an earlier one among them.
    std::vector<std::string> expected;
    for (std::size_t r = 0; r < roads.size(); ++r) {
      std::size_t ahead = 0;
      for (std::size_t o = 0; o < roads.size(); ++o) {
        if (c.vertices[o] > c.vertices[r] ||
            (c.vertices[o] == c.vertices[r] && o < r)) {
          ++ahead;
        }
      }
      if (ahead < 40) expected.push_back(roads[r].name);
    }
    if (roads.size() > 40) {
      expected.push_back("and " + std::to_string(roads.size() - 40) + " more");
    }
    MapView view;
    std::string svg = Map(roads, view);
    EXPECT_EQ(TextsIn(svg, "legend"), expected);
    // Each name beside a sample of its road's colour.
    RoadColours colours;
    for (const Road& r : roads) {
      std::string colour(colours.Next(r.name));
      std::size_t at =
          svg.find(">" + r.name + "</text>", svg.find("<g class=\"legend\""));
      if (at == std::string::npos) continue;
      std::size_t stroke = svg.rfind("stroke=\"", at);
      EXPECT_EQ(svg.substr(stroke + 8, 7), colour) << r.name;
    }
    // The legend lies beside the frame, inside the picture.
    ASSERT_FALSE(view.legendColumns.empty());
    EXPECT_GT(view.legendColumns.front(), view.left + view.width);
    EXPECT_LT(view.legendColumns.back(), view.pictureWidth);
    EXPECT_LE(static_cast<double>(view.legendRows) * 18, view.height);
  }
}

TEST(SvgMapTest, TheTitleOfATallMapIsWrappedWhole) {
  // A road 3 degrees long from south to north, 0.05 wide: a frame three
  // times as tall as wide. A road 800 km off makes the title longer.
  Points north;
  for (int i = 0; i <= 300; ++i)
    north.emplace_back(34 + 0.01 * i, 139 + 0.05 * (i % 2));
  Points far;
  for (int i = 0; i < 10; ++i) far.emplace_back(43, 146 + 0.001 * i);
  MapView view;
  std::string svg = Map({{"N", {north}}, {"FAR", {far}}}, view);
  std::vector<std::string> lines = TextsIn(svg, "title");
  ASSERT_GT(lines.size(), 1u);
  std::string whole;
  for (const std::string& line : lines) {
    EXPECT_LE(TextWidth(line, 13), view.pictureWidth - view.left);
    whole += (whole.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(whole.rfind("2 roads, 311 vertices; view ", 0), 0u) << whole;
  EXPECT_NE(whole.find(" to "), std::string::npos);
  const std::string end = "E; 10 vertices far outside, marked at the edge";
  EXPECT_EQ(whole.substr(whole.size() - end.size()), end) << whole;
  // The lines stand above the frame, and the picture holds them.
  EXPECT_EQ(view.titleLines, static_cast<int>(lines.size()));
  std::size_t first = svg.find("<g class=\"title\"");
  double y = std::stod(svg.substr(svg.find("y=\"", first) + 3));
  EXPECT_GT(y, 13);
  EXPECT_GT(view.top, y + 16 * static_cast<double>(lines.size() - 1));
  EXPECT_EQ(view.pictureHeight, std::ceil(view.top + view.height + 40));
}

// The points of the road path of `name` in pixels, read as a viewer reads
// its data (M, m, L, l, h with their implicit repeats), and the number of
// runs (moves) they are drawn in. A line of no length, a dot, adds no point.
Points PathPoints(const std::string& svg, const std::string& name, int& runs) {
  Points points;
  runs = 0;
  std::size_t at = svg.find("<title>" + name + "</title><path");
  std::size_t d = svg.find(" d=\"", at) + 4;
  std::string path = svg.substr(d, svg.find('"', d) - d);
  const char* p = path.c_str();
  auto number = [&] {
    while (*p == ' ' || *p == ',') ++p;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    EXPECT_NE(end, p) << path;
    p = end;
    return v;
  };
  char command = 0;
  double x = 0, y = 0;
  while (*p != 0) {
    while (*p == ' ' || *p == ',') ++p;
    if (std::isalpha(static_cast<unsigned char>(*p))) command = *p++;
    double dx = 0, dy = 0;
    switch (command) {
      case 'M':
      case 'm':
      case 'L':
      case 'l':
        dx = number();
        dy = number();
        break;
      case 'h':
        dx = number();
        break;
      default:
        ADD_FAILURE() << "command " << command << " in " << path;
        return points;
    }
    bool relative = command == 'm' || command == 'l' || command == 'h';
    x = relative ? x + dx : dx;
    y = relative ? y + dy : dy;
    if (command == 'M' || command == 'm') {
      ++runs;
      points.emplace_back(x, y);
      command = command == 'M' ? 'L' : 'l';
    } else if (dx != 0 || dy != 0 || !relative) {
      points.emplace_back(x, y);
    }
  }
  return points;
}

TEST(SvgMapTest, VerticesWithinHalfAPixelOfTheLastPointDrawnAreLeftOut) {
  // A wandering road of small steps, up to 0.7 pixels each way, in two
  // segments, the second beginning where the first ends; a lone point.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> step(-0.0003, 0.0003);
  Points first, second, third;
  double lat = 35.2;
  double lon = 139.2;
  for (int i = 0; i < 4000; ++i) {
    lat += step(random);
    lon += step(random);
    (i < 2000 ? first : second).emplace_back(lat, lon);
  }
  second.insert(second.begin(), first.back());
  third.emplace_back(35.0, 139.0);
  // A frame about the box 35..35.5, 139..139.6: 2.2 pixels to 0.001 degree.
  Points corners = {{35.0, 139.0}, {35.5, 139.6}};
  MapView view;
  std::string svg =
      Map({{"W", {first, second}}, {"D", {third}}, {"C", {corners}}}, view);
  int runs = 0;
  Points drawn = PathPoints(svg, "W", runs);
  EXPECT_EQ(runs, 1);
  EXPECT_LT(drawn.size(), 2500u);
  // Drawn points half a pixel apart or more (each rounded to a tenth, so
  // up to 0.071 pixels off)...
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    double dx = drawn[i].first - drawn[i - 1].first;
    double dy = drawn[i].second - drawn[i - 1].second;
    EXPECT_GE(std::sqrt(dx * dx + dy * dy), 0.5 - 0.142) << i;
  }
  // ...and every vertex within half a pixel of one drawn in its turn.
  std::size_t next = 0;
  for (const Points* segment : {&first, &second}) {
    for (const auto& [la, lo] : *segment) {
      double x = view.X(lo);
      double y = view.Y(la);
      auto near = [&](std::size_t k) {
        double dx = x - drawn[k].first;
        double dy = y - drawn[k].second;
        return std::sqrt(dx * dx + dy * dy) < 0.5 + 0.071;
      };
      while (next + 1 < drawn.size() && !near(next)) ++next;
      ASSERT_TRUE(near(next)) << la << " " << lo;
    }
  }
  EXPECT_EQ(next + 1, drawn.size());
  // A lone vertex is a dot.
  Points dot = PathPoints(svg, "D", runs);
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_NE(svg.find("h0\"/></g>", svg.find("<title>D</title>")),
            std::string::npos);
}

// Each road's colour, worked out by hand: the palette entry at FNV-1a of
// the name's UTF-8 bytes, MurmurHash3's 32-bit finaliser, modulo 40; the
// next entry when the road before has that one (ROAD166 hashes to ROUTE's
// entry).
struct ColourCase {
  const char* name;
  const char* colour;
};
const ColourCase ColourCases[] = {
    {"ROUTE", "#ff5500"},     // entry 2
    {"ROAD166", "#ff00ee"},   // entry 2, taken: 3
    {"国道１号", "#8855ff"},  // 19
    {"ROAD1", "#775500"},     // 6
    {"ROAD2", "#6677cc"},     // 39
    {"A&B", "#77aa77"},       // 24
    {"", "#ff00ee"},          // 3
    {"ROUTE", "#ff5500"},     // 2
};

TEST(SvgMapTest, ColourComesFromTheNameAndDiffersFromTheRoadBefore) {
  std::vector<Road> roads;
  for (const ColourCase& c : ColourCases) {
    roads.push_back({c.name, {{{35.0, 139.0}, {35.01, 139.01}}}});
  }
  MapView view;
  std::string svg = Map(roads, view);
  // The roads' paths and the legend's samples, in road order.
  ASSERT_EQ(view.legend.size(), std::size(ColourCases));
  std::size_t at = svg.find("<g fill=\"none\" stroke-width=\"2.5\"");
  for (std::size_t i = 0; i < std::size(ColourCases); ++i) {
    SCOPED_TRACE(i);
    at = svg.find("<g stroke=\"", at + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(svg.substr(at + 11, 7), ColourCases[i].colour);
    EXPECT_EQ(view.legend[i].colour, ColourCases[i].colour);
  }
}

}  // namespace
}  // namespace maps
