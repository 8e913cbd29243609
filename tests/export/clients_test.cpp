// Real clients read what trkexport makes of a converted tree: GDAL's ogrinfo
// (GPX, GeoJSON), GPSBabel (GPX) and librsvg's rsvg-convert (SVG). The tree
// is the bundled sample, converted by road2trk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "converted_sample.h"
#include "export/road_name.h"
#include "map/coastline.h"
#include "map/road_colour.h"
#include "platform/cp932.h"
#include "rgb_image.h"
#include "support/shell_command.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Command;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ShellQuoted;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

using Point = testsupport::SamplePoint;
struct Segment {
  std::string title;  // UTF-8
  std::vector<Point> points;
};
struct Track {
  std::string name;  // UTF-8
  std::vector<Segment> segments;
  fs::path file;
};

// A track file of the converted sample, its name and titles in UTF-8.
Track TrackOf(const testsupport::SampleTrack& sample) {
  Track t;
  t.file = sample.file;
  std::string stem = sample.file.stem().string();
  t.name = trkexport::IsUtf8(stem) ? stem : *platform::cp932::ToUtf8(stem);
  for (const testsupport::SampleTrackSegment& s : sample.segments) {
    t.segments.push_back({*platform::cp932::ToUtf8(s.title), s.points});
  }
  return t;
}

class ClientsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::ScratchFolder;
    testsupport::ConvertedSample sample =
        testsupport::ConvertSample(folder_->path());
    ASSERT_EQ(sample.failure, "");
    const fs::path& tree = sample.tree;
    tracks_ = new std::vector<Track>;
    for (const testsupport::SampleTrack& t : sample.tracks) {
      tracks_->push_back(TrackOf(t));
    }
    for (const char* format : {"gpx", "geojson", "svg"}) {
      Command c = RunShell(ShellQuoted(TRKEXPORT_BINARY) + " --to " + format +
                           " -o " + ShellQuoted(Output(format)) + " " +
                           ShellQuoted(tree.string()) + " 2>&1");
      ASSERT_EQ(c.status, 0) << c.out;
      ASSERT_EQ(c.out, "");
    }
    for (const char* format : {"gpkg", "kml"}) {
      Command c = RunShell(ShellQuoted(TRKEXPORT_BINARY) + " --to " + format +
                           " -o " + ShellQuoted(Output(format)) + " " +
                           ShellQuoted(tree.string()) + " 2>&1");
      ASSERT_EQ(c.status, 0) << c.out;
      ASSERT_EQ(c.out, "");
    }
    Command c = RunShell(ShellQuoted(TRKEXPORT_BINARY) +
                         " --to geojson --per-segment -o " +
                         ShellQuoted(Output("segments.geojson")) + " " +
                         ShellQuoted(tree.string()) + " 2>&1");
    ASSERT_EQ(c.status, 0) << c.out;
    ASSERT_EQ(c.out, "");
  }
  static void TearDownTestSuite() {
    delete tracks_;
    delete folder_;
  }
  static std::string Output(const std::string& format) {
    return (folder_->path() / ("roads." + format)).string();
  }
  static void RequireTool(const char* tool, const char* package) {
    if (RunShell(std::string("command -v ") + tool + " >/dev/null").status !=
        0) {
      FAIL() << tool << " is missing: install the Debian package " << package;
    }
  }

  static testsupport::ScratchFolder* folder_;
  static std::vector<Track>* tracks_;
};

testsupport::ScratchFolder* ClientsTest::folder_ = nullptr;
std::vector<Track>* ClientsTest::tracks_ = nullptr;

std::vector<std::string> Values(const std::string& text,
                                const std::string& key) {
  std::vector<std::string> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) values.push_back(line.substr(key.size()));
  }
  return values;
}

// "x y,x y" pairs of a WKT list.
std::vector<Point> WktPoints(const std::string& list) {
  std::vector<Point> points;
  std::istringstream in(list);
  std::string pair;
  while (std::getline(in, pair, ',')) {
    std::istringstream p(pair);
    Point pt;
    p >> pt.lon >> pt.lat;
    points.push_back(pt);
  }
  return points;
}

TEST_F(ClientsTest, SampleHasJapaneseAndAsciiRoads) {
  ASSERT_GE(tracks_->size(), 20u);
  std::vector<std::string> names;
  for (const Track& t : *tracks_) names.push_back(t.name);
  for (const char* expected :
       {"国道１９号", "駅前通り", "十日町バイパス", "Ekimae"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end())
        << expected;
  }
}

TEST_F(ClientsTest, OgrinfoReadsTheGpx) {
  RequireTool("ogrinfo", "gdal-bin");
  Command c = RunShell("ogrinfo -ro -q -al -geom=NO " +
                       ShellQuoted(Output("gpx")) + " tracks");
  ASSERT_EQ(c.status, 0);
  std::vector<std::string> names = Values(c.out, "  name (String) = ");
  ASSERT_EQ(names.size(), tracks_->size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], (*tracks_)[i].name);
  }
  // Every point, in its track and segment, equals the track file's.
  c = RunShell("ogrinfo -ro -q " + ShellQuoted(Output("gpx")) +
               " track_points");
  ASSERT_EQ(c.status, 0);
  std::vector<std::string> fids = Values(c.out, "  track_fid (Integer) = ");
  std::vector<std::string> segs = Values(c.out, "  track_seg_id (Integer) = ");
  std::vector<std::string> points = Values(c.out, "  POINT (");
  ASSERT_EQ(fids.size(), points.size());
  ASSERT_EQ(segs.size(), points.size());
  std::size_t k = 0;
  std::size_t total = 0;
  for (std::size_t t = 0; t < tracks_->size(); ++t) {
    const Track& track = (*tracks_)[t];
    for (std::size_t s = 0; s < track.segments.size(); ++s) {
      for (const Point& p : track.segments[s].points) {
        ++total;
        ASSERT_LT(k, points.size());
        EXPECT_EQ(std::stoul(fids[k]), t);
        EXPECT_EQ(std::stoul(segs[k]), s);
        Point got = WktPoints(points[k].substr(0, points[k].size() - 1))[0];
        EXPECT_EQ(got.lat, p.lat) << track.name;
        EXPECT_EQ(got.lon, p.lon) << track.name;
        ++k;
      }
    }
  }
  EXPECT_EQ(points.size(), total);
  EXPECT_GT(total, 2000u);
}

TEST_F(ClientsTest, OgrinfoReadsTheGeoJson) {
  RequireTool("ogrinfo", "gdal-bin");
  Command c = RunShell("ogrinfo -ro -q -al " + ShellQuoted(Output("geojson")));
  ASSERT_EQ(c.status, 0);
  std::vector<std::string> names = Values(c.out, "  name (String) = ");
  std::vector<std::string> titles = Values(c.out, "  titles (StringList) = ");
  std::vector<std::string> lines = Values(c.out, "  MULTILINESTRING ((");
  ASSERT_EQ(names.size(), tracks_->size());
  ASSERT_EQ(titles.size(), tracks_->size());
  ASSERT_EQ(lines.size(), tracks_->size());
  for (std::size_t t = 0; t < tracks_->size(); ++t) {
    const Track& track = (*tracks_)[t];
    SCOPED_TRACE(track.name);
    EXPECT_EQ(names[t], track.name);
    // The lines: one per segment with vertices, the file's values.
    std::vector<std::vector<Point>> expected;
    std::vector<std::string> expectedTitles;
    for (const Segment& s : track.segments) {
      if (s.points.empty()) continue;
      expected.push_back(s.points);
      if (s.points.size() == 1) expected.back().push_back(s.points[0]);
      expectedTitles.push_back(s.title);
    }
    std::string wkt = lines[t].substr(0, lines[t].size() - 2);  // "))"
    std::vector<std::vector<Point>> got;
    for (std::size_t p = 0; p != std::string::npos;) {
      std::size_t end = wkt.find("),(", p);
      got.push_back(
          WktPoints(wkt.substr(p, end == std::string::npos ? end : end - p)));
      p = end == std::string::npos ? end : end + 3;
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), expected[i].size());
      for (std::size_t j = 0; j < got[i].size(); ++j) {
        EXPECT_EQ(got[i][j].lat, expected[i][j].lat);
        EXPECT_EQ(got[i][j].lon, expected[i][j].lon);
      }
    }
    // "(n:first,second,...)"
    EXPECT_EQ(titles[t].substr(0, titles[t].find(':')),
              "(" + std::to_string(expectedTitles.size()));
    EXPECT_EQ(
        titles[t].substr(titles[t].find(':') + 1, expectedTitles[0].size()),
        expectedTitles[0]);
  }
}

// The road number at a title's end, as ogrinfo shows it.
std::string ExpectedNumber(const std::string& title) {
  std::size_t mark = title.rfind('_');
  if (mark == std::string::npos || title.size() - mark != 9 ||
      title.find_first_not_of("0123456789", mark + 1) != std::string::npos) {
    return "(null)";
  }
  return std::to_string(std::stol(title.substr(mark + 1)));
}

TEST_F(ClientsTest, OgrinfoReadsOneFeaturePerSegment) {
  RequireTool("ogrinfo", "gdal-bin");
  Command c =
      RunShell("ogrinfo -ro -q -al " + ShellQuoted(Output("segments.geojson")));
  ASSERT_EQ(c.status, 0);
  std::vector<std::string> roads = Values(c.out, "  road (String) = ");
  std::vector<std::string> titles = Values(c.out, "  title (String) = ");
  std::vector<std::string> numbers = Values(c.out, "  number (Integer) = ");
  std::vector<std::string> indexes = Values(c.out, "  index (Integer) = ");
  std::vector<std::string> lines = Values(c.out, "  LINESTRING (");
  std::size_t k = 0, withVertices = 0;
  for (const Track& track : *tracks_) {
    for (std::size_t s = 0; s < track.segments.size(); ++s, ++k) {
      const Segment& segment = track.segments[s];
      ASSERT_LT(k, roads.size());
      ASSERT_LT(k, titles.size());
      ASSERT_LT(k, numbers.size());
      ASSERT_LT(k, indexes.size());
      EXPECT_EQ(roads[k], track.name);
      EXPECT_EQ(titles[k], segment.title);
      EXPECT_EQ(numbers[k], ExpectedNumber(segment.title)) << segment.title;
      EXPECT_EQ(indexes[k], std::to_string(s));
      if (segment.points.empty()) continue;
      ASSERT_LT(withVertices, lines.size());
      std::string& wkt = lines[withVertices++];
      std::vector<Point> got = WktPoints(wkt.substr(0, wkt.size() - 1));
      std::vector<Point> expected = segment.points;
      if (expected.size() == 1) expected.push_back(expected[0]);
      ASSERT_EQ(got.size(), expected.size()) << segment.title;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].lat, expected[i].lat);
        EXPECT_EQ(got[i].lon, expected[i].lon);
      }
    }
  }
  EXPECT_EQ(roads.size(), k);
  EXPECT_EQ(lines.size(), withVertices);
  EXPECT_GT(k, 100u);
  // A GeoPackage keeps every property: GDAL says nothing.
  std::string gpkg = (folder_->path() / "segments.gpkg").string();
  c = RunShell("ogr2ogr -f GPKG " + ShellQuoted(gpkg) + " " +
               ShellQuoted(Output("segments.geojson")) + " 2>&1");
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "");
  c = RunShell("ogrinfo -ro -q -al -geom=NO " + ShellQuoted(gpkg));
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(Values(c.out, "  title (String) = "), titles);
  EXPECT_EQ(Values(c.out, "  number (Integer) = "), numbers);
}

// trkexport's own GeoPackage: the features and values of the per-segment
// GeoJSON, the file of each, and not a word from GDAL.
TEST_F(ClientsTest, OgrinfoReadsTheGeoPackageWithoutAWord) {
  RequireTool("ogrinfo", "gdal-bin");
  Command c =
      RunShell("ogrinfo -ro -q -al " + ShellQuoted(Output("gpkg")) + " 2>&1");
  ASSERT_EQ(c.status, 0) << c.out;
  Command geojson =
      RunShell("ogrinfo -ro -q -al " + ShellQuoted(Output("segments.geojson")));
  ASSERT_EQ(geojson.status, 0);
  for (const char* key : {"  road (String) = ", "  title (String) = ",
                          "  number (Integer) = ", "  LINESTRING ("}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Values(c.out, key), Values(geojson.out, key));
    EXPECT_FALSE(Values(c.out, key).empty());
  }
  std::vector<std::string> expectedFiles;
  for (const Track& t : *tracks_) {
    expectedFiles.insert(expectedFiles.end(), t.segments.size(),
                         t.file.string());
  }
  EXPECT_EQ(Values(c.out, "  file (String) = "), expectedFiles);
  // Every line is a feature's, or the layer's heading.
  for (const std::string& line : Values(c.out, "")) {
    EXPECT_TRUE(line.empty() || line.rfind("  ", 0) == 0 ||
                line.rfind("OGRFeature(road_segments):", 0) == 0 ||
                line.rfind("Layer name: ", 0) == 0 || line == "Metadata:")
        << line;
  }
  // The summary and the spatial index as GDAL sees them.
  c = RunShell("ogrinfo -ro -so " + ShellQuoted(Output("gpkg")) +
               " road_segments 2>&1");
  ASSERT_EQ(c.status, 0);
  EXPECT_NE(c.out.find("Geometry: Line String\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("ID[\"EPSG\",4326]]"), std::string::npos) << c.out;
  c = RunShell(
      "ogrinfo -ro -q " + ShellQuoted(Output("gpkg")) +
      " -sql \"SELECT HasSpatialIndex('road_segments', 'geom')\" 2>&1");
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(Values(c.out, "  HasSpatialIndex (Integer) = "),
            std::vector<std::string>{"1"})
      << c.out;
}

// The KML: a layer per road, its lines those of the GeoJSON, in its colour.
TEST_F(ClientsTest, OgrinfoReadsTheKmlInTheRoadsColours) {
  RequireTool("ogrinfo", "gdal-bin");
  Command c =
      RunShell("ogrinfo -ro -q -al " + ShellQuoted(Output("kml")) + " 2>&1");
  ASSERT_EQ(c.status, 0) << c.out;
  Command geojson =
      RunShell("ogrinfo -ro -q -al " + ShellQuoted(Output("geojson")));
  ASSERT_EQ(geojson.status, 0);
  std::vector<std::string> lines = Values(c.out, "  MULTILINESTRING ((");
  EXPECT_EQ(lines, Values(geojson.out, "  MULTILINESTRING (("));
  std::vector<std::string> names, styles;
  maps::RoadColours colours;
  for (const Track& t : *tracks_) {
    names.push_back(t.name);
    // "#rrggbb" as GDAL's "#RRGGBBFF".
    std::string rgb(colours.Next(t.name));
    std::transform(rgb.begin(), rgb.end(), rgb.begin(),
                   [](unsigned char ch) { return std::toupper(ch); });
    styles.push_back("PEN(c:" + rgb + "FF,w:3.000000px)");
  }
  EXPECT_EQ(Values(c.out, "  Name (String) = "), names);
  EXPECT_EQ(Values(c.out, "Layer name: "), names);
  EXPECT_EQ(Values(c.out, "  Style = "), styles);
  EXPECT_EQ(c.out.find("Warning"), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find("ERROR"), std::string::npos) << c.out;
}

// GPSBabel takes each line of the KML for a track: every vertex, in order.
TEST_F(ClientsTest, GpsBabelReadsTheKml) {
  RequireTool("gpsbabel", "gpsbabel");
  Command c = RunShell("gpsbabel -t -i kml -f " + ShellQuoted(Output("kml")) +
                       " -o unicsv -F - 2>&1");
  ASSERT_EQ(c.status, 0) << c.out;
  std::istringstream in(c.out);
  std::string row;
  std::getline(in, row);
  ASSERT_EQ(Trim(row), "No,Latitude,Longitude");
  std::vector<Point> got;
  while (std::getline(in, row)) {
    std::istringstream fields(row);
    std::string no, lat, lon;
    std::getline(fields, no, ',');
    std::getline(fields, lat, ',');
    std::getline(fields, lon, ',');
    got.push_back({std::stod(lat), std::stod(lon)});
  }
  std::vector<Point> expected;
  for (const Track& t : *tracks_) {
    for (const Segment& s : t.segments) {
      expected.insert(expected.end(), s.points.begin(), s.points.end());
      if (s.points.size() == 1) expected.push_back(s.points[0]);
    }
  }
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].lat, expected[i].lat, 5.01e-7) << i;
    EXPECT_NEAR(got[i].lon, expected[i].lon, 5.01e-7) << i;
  }
}

TEST_F(ClientsTest, GpsBabelReadsTheGpx) {
  RequireTool("gpsbabel", "gpsbabel");
  Command c = RunShell("gpsbabel -t -i gpx -f " + ShellQuoted(Output("gpx")) +
                       " -o unicsv -F -");
  ASSERT_EQ(c.status, 0);
  std::istringstream in(c.out);
  std::string row;
  std::getline(in, row);
  ASSERT_EQ(Trim(row), "No,Latitude,Longitude");
  std::vector<Point> got;
  while (std::getline(in, row)) {
    std::istringstream fields(row);
    std::string no, lat, lon;
    std::getline(fields, no, ',');
    std::getline(fields, lat, ',');
    std::getline(fields, lon, ',');
    got.push_back({std::stod(lat), std::stod(lon)});
  }
  std::vector<Point> expected;
  for (const Track& t : *tracks_) {
    for (const Segment& s : t.segments) {
      expected.insert(expected.end(), s.points.begin(), s.points.end());
    }
  }
  ASSERT_EQ(got.size(), expected.size());
  // unicsv writes six decimals.
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].lat, expected[i].lat, 5.01e-7) << i;
    EXPECT_NEAR(got[i].lon, expected[i].lon, 5.01e-7) << i;
  }
}

std::string Attribute(const std::string& text, const std::string& name) {
  std::size_t p = text.find(" " + name + "=\"");
  if (p == std::string::npos) return {};
  p += name.size() + 3;
  return text.substr(p, text.find('"', p) - p);
}

// Colours "#rrggbb" a step or two apart in each channel: where a short
// stroke covers a pixel all but wholly, anti-aliasing leaves it so.
bool NearColour(const std::string& a, const std::string& b) {
  if (a.size() != 7 || b.size() != 7) return false;
  for (std::size_t i = 1; i < 7; i += 2) {
    if (std::abs(std::stoi(a.substr(i, 2), nullptr, 16) -
                 std::stoi(b.substr(i, 2), nullptr, 16)) > 3) {
      return false;
    }
  }
  return true;
}

// A picture rendered by rsvg-convert, and where its frame lies.
struct Picture {
  std::string svg;
  testsupport::RgbImage image;
  double south = 0, north = 0, west = 0, east = 0;
  double x = 0, y = 0, w = 0, h = 0;

  // The pixel where a position falls: the frame's box in degrees mapped
  // linearly onto its box in pixels.
  std::pair<int, int> Project(const Point& p) const {
    return {
        static_cast<int>(std::floor(x + (p.lon - west) / (east - west) * w)),
        static_cast<int>(
            std::floor(y + (north - p.lat) / (north - south) * h))};
  }
  std::string ColourAt(int px, int py) const { return image.ColourAt(px, py); }
  // How many of the track's vertices have a pixel of its colour (read from
  // the picture's road group) within two pixels of where they project.
  std::pair<std::size_t, std::size_t> Hits(const Track& t) const {
    std::size_t at = svg.find("\"><title>" + t.name + "</title><path");
    if (at == std::string::npos) return {0, 1};
    std::string colour = svg.substr(svg.rfind("stroke=\"", at) + 8, 7);
    std::size_t vertices = 0, found = 0;
    for (const Segment& s : t.segments) {
      for (const Point& p : s.points) {
        ++vertices;
        int px = static_cast<int>(
            std::floor(x + (p.lon - west) / (east - west) * w));
        int py = static_cast<int>(
            std::floor(y + (north - p.lat) / (north - south) * h));
        bool hit = false;
        for (int dy = -2; dy <= 2 && !hit; ++dy) {
          for (int dx = -2; dx <= 2 && !hit; ++dx) {
            hit = NearColour(ColourAt(px + dx, py + dy), colour);
          }
        }
        found += hit ? 1 : 0;
      }
    }
    return {found, vertices};
  }
};

Picture Render(const std::string& svgPath, const fs::path& scratch) {
  Picture pic;
  std::string png = (scratch / "picture.png").string();
  if (RunShell("rsvg-convert -o " + ShellQuoted(png) + " " +
               ShellQuoted(svgPath))
          .status != 0) {
    return pic;
  }
  pic.image = testsupport::ReadPng(png, PNG_TO_PPM);
  if (pic.image.Empty()) return pic;
  pic.svg = ReadFile(svgPath);
  std::string view = pic.svg.substr(pic.svg.find("<road2trk:view"));
  view = view.substr(0, view.find("/>"));
  pic.south = std::stod(Attribute(view, "south"));
  pic.north = std::stod(Attribute(view, "north"));
  pic.west = std::stod(Attribute(view, "west"));
  pic.east = std::stod(Attribute(view, "east"));
  pic.x = std::stod(Attribute(view, "x"));
  pic.y = std::stod(Attribute(view, "y"));
  pic.w = std::stod(Attribute(view, "width"));
  pic.h = std::stod(Attribute(view, "height"));
  return pic;
}

TEST_F(ClientsTest, RsvgDrawsEveryRoadWhereItsVerticesProject) {
  RequireTool("rsvg-convert", "librsvg2-bin");
  RequireTool("python3", "python3");
  Picture pic = Render(Output("svg"), folder_->path());
  ASSERT_FALSE(pic.image.Empty());
  // Equirectangular: a degree of longitude is cos(middle latitude) of one of
  // latitude; fitted to about 1200 pixels.
  double mid = (pic.south + pic.north) / 2 * 3.14159265358979323846 / 180;
  EXPECT_NEAR(
      (pic.w / (pic.east - pic.west)) / (pic.h / (pic.north - pic.south)),
      std::cos(mid), 1e-4);
  EXPECT_NEAR(std::max(pic.w, pic.h), 1200, 1);
  // The sample's six sub-folders each hold a sixth of it or so: none is far
  // from "most vertices", nothing is marked at the edge.
  EXPECT_EQ(pic.svg.find("class=\"outlier\""), std::string::npos);
  // The whole sample in one picture: its sub-folders are a few pixels wide
  // and later roads cover earlier ones, but every vertex lies on a road.
  std::set<std::string> colours;
  for (std::size_t at = pic.svg.find("<g stroke=\""); at != std::string::npos;
       at = pic.svg.find("<g stroke=\"", at + 1)) {
    colours.insert(pic.svg.substr(at + 11, 7));
  }
  EXPECT_GE(colours.size(), 10u);
  std::size_t vertices = 0, onRoad = 0;
  for (const Track& t : *tracks_) {
    for (const Segment& s : t.segments) {
      for (const Point& p : s.points) {
        ++vertices;
        auto [px, py] = pic.Project(p);
        bool hit = false;
        // Within three pixels: where many roads cross, anti-aliasing blends
        // the colours of the pixels nearest the vertex.
        for (int dy = -3; dy <= 3 && !hit; ++dy) {
          for (int dx = -3; dx <= 3 && !hit; ++dx) {
            hit = colours.count(pic.ColourAt(px + dx, py + dy)) > 0;
          }
        }
        onRoad += hit ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(onRoad, vertices);
  EXPECT_GT(vertices, 2000u);
  // Far from every road the picture is background.
  EXPECT_EQ(pic.ColourAt(static_cast<int>(pic.x + pic.w / 2),
                         static_cast<int>(pic.y + pic.h * 0.25)),
            "#ffffff");
}

// Within a few of the coast's colour in each channel: a line 1.2 pixels
// wide blends with the white beside it.
bool CoastColoured(const std::string& colour) {
  if (colour.size() != 7) return false;
  const std::string coast = maps::CoastlineColour;
  for (std::size_t i = 1; i < 7; i += 2) {
    if (std::abs(std::stoi(colour.substr(i, 2), nullptr, 16) -
                 std::stoi(coast.substr(i, 2), nullptr, 16)) > 40) {
      return false;
    }
  }
  return true;
}

TEST_F(ClientsTest, RsvgDrawsTheCoastUnderTheRoads) {
  RequireTool("rsvg-convert", "librsvg2-bin");
  RequireTool("python3", "python3");
  Picture pic = Render(Output("svg"), folder_->path());
  ASSERT_FALSE(pic.image.Empty());
  // Drawn before the roads: under them.
  std::size_t coast = pic.svg.find("<path class=\"coastline\"");
  ASSERT_NE(coast, std::string::npos);
  EXPECT_LT(coast, pic.svg.find("\"><title>"));
  // Capes of Japan's coast, all in the sample's view, lie on the line; an
  // inland place and the open sea do not.
  struct Place {
    const char* what;
    Point at;
    bool coast;
  };
  const Place places[] = {
      {"Cape Inubo", {35.7075, 140.8686}, true},
      {"Cape Erimo", {41.9250, 143.2480}, true},
      {"Cape Shiono", {33.4334, 135.7625}, true},
      {"Cape Muroto", {33.2447, 134.1763}, true},
      {"Matsumoto, inland", {36.2380, 137.9720}, false},
      {"the sea south of Shikoku", {31.0000, 134.0000}, false},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    ASSERT_GT(p.at.lat, pic.south);
    ASSERT_LT(p.at.lat, pic.north);
    ASSERT_GT(p.at.lon, pic.west);
    ASSERT_LT(p.at.lon, pic.east);
    auto [px, py] = pic.Project(p.at);
    bool found = false;
    for (int dy = -3; dy <= 3 && !found; ++dy) {
      for (int dx = -3; dx <= 3 && !found; ++dx) {
        found = CoastColoured(pic.ColourAt(px + dx, py + dy));
      }
    }
    EXPECT_EQ(found, p.coast);
  }
  // Nothing of it outside the frame.
  for (int x = 0; x < static_cast<int>(pic.x) - 40; ++x) {
    for (int y = 0; y < pic.image.height; ++y) {
      ASSERT_FALSE(CoastColoured(pic.ColourAt(x, y))) << x << "," << y;
    }
  }
}

TEST_F(ClientsTest, RsvgDrawsARoadInItsColourAtEachVertex) {
  RequireTool("rsvg-convert", "librsvg2-bin");
  RequireTool("python3", "python3");
  // One road a picture, so that no other road covers it.
  for (const Track& t : *tracks_) {
    if (t.name != "国道１９号" && t.name != "Ekimae" && t.name != "市道")
      continue;
    SCOPED_TRACE(t.name);
    std::string svg = (folder_->path() / "one.svg").string();
    std::string file = t.file.string();
    ASSERT_EQ(RunShell(ShellQuoted(TRKEXPORT_BINARY) + " --to svg -o " +
                       ShellQuoted(svg) + " " + ShellQuoted(file))
                  .status,
              0);
    Picture pic = Render(svg, folder_->path());
    ASSERT_FALSE(pic.image.Empty());
    auto [found, vertices] = pic.Hits(t);
    EXPECT_GT(vertices, 50u);
    EXPECT_GE(found * 100, vertices * 95) << found << " of " << vertices;
  }
}

}  // namespace
