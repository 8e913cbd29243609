#include <gtest/gtest.h>

#include "export/geojson_writer.h"
#include "export/gpx_writer.h"
#include "export/kml_writer.h"
#include "export/map_exports.h"
#include "export_test_support.h"

namespace trkexport {
namespace {

using testsupport::Written;

// Two roads: one with an empty segment, a one-vertex segment and a title
// that is not code page 932 text; one whose name needs escaping.
void Drive(TrackExporter& e) {
  e.BeginDocument();
  e.BeginTrack("国道１号");
  e.BeginSegment("\x8d\x91\x93\xb9\x82P\x8d\x86_00000001");
  e.AddVertex({"35.6812345", "139.7671234"});
  e.AddVertex({"9.5000000", "0.0000001"});
  e.EndSegment();
  e.BeginSegment("EMPTY_00000002");
  e.EndSegment();
  e.BeginSegment("BAD\x80_00000003");
  e.AddVertex({"-9.1234567", "-99.1234567"});
  e.EndSegment();
  e.EndTrack();
  e.BeginTrack("A&B <\"C\">");
  e.EndTrack();
  e.EndDocument();
}

TEST(GpxWriterTest, TracksSegmentsAndTitlesWithTheFilesDigits) {
  std::string gpx = Written([](markup::OutputStream& out) {
    GpxWriter w(out);
    Drive(w);
  });
  EXPECT_EQ(gpx,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"road2trk\" "
            "xmlns=\"http://www.topografix.com/GPX/1/1\" "
            "xmlns:road2trk=\"urn:road2trk:gpx:1\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
            "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
            " <trk>\n  <name>国道１号</name>\n"
            "  <trkseg>\n"
            "   <trkpt lat=\"35.6812345\" lon=\"139.7671234\"/>\n"
            "   <trkpt lat=\"9.5000000\" lon=\"0.0000001\"/>\n"
            "   <extensions><road2trk:title>国道１号_00000001</road2trk:title>"
            "</extensions>\n  </trkseg>\n"
            "  <trkseg>\n"
            "   <extensions><road2trk:title>EMPTY_00000002</road2trk:title>"
            "</extensions>\n  </trkseg>\n"
            "  <trkseg>\n"
            "   <trkpt lat=\"-9.1234567\" lon=\"-99.1234567\"/>\n"
            "   <extensions><road2trk:title>BAD\uFFFD_00000003</road2trk:title>"
            "</extensions>\n  </trkseg>\n"
            " </trk>\n"
            " <trk>\n  <name>A&amp;B &lt;&quot;C&quot;&gt;</name>\n </trk>\n"
            "</gpx>\n");
}

TEST(GeoJsonWriterTest, OneMultiLineStringFeaturePerFile) {
  std::string json = Written([](markup::OutputStream& out) {
    GeoJsonWriter w(out);
    Drive(w);
  });
  // The one-vertex segment repeats its vertex (a line needs two positions);
  // the empty segment has no line, its title is listed apart.
  EXPECT_EQ(json,
            "{\"type\":\"FeatureCollection\",\"features\":[\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiLineString\","
            "\"coordinates\":[\n"
            "[[139.7671234,35.6812345],[0.0000001,9.5000000]],\n"
            "[[-99.1234567,-9.1234567],[-99.1234567,-9.1234567]]]},\n"
            "\"properties\":{\"name\":\"国道１号\",\"titles\":[\"国道１号_"
            "00000001\",\"BAD\uFFFD_00000003\"],\"titlesWithoutVertices\":["
            "\"EMPTY_00000002\"]}},\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiLineString\","
            "\"coordinates\":[]},\n"
            "\"properties\":{\"name\":\"A&B <\\\"C\\\">\",\"titles\":[]}}\n"
            "]}\n");
}

TEST(GeoJsonSegmentWriterTest, OneLineStringFeaturePerSegment) {
  std::string json = Written([](markup::OutputStream& out) {
    GeoJsonSegmentWriter w(out);
    Drive(w);
  });
  // The empty segment keeps its place with a null geometry; the road
  // without segments gives no feature.
  EXPECT_EQ(
      json,
      "{\"type\":\"FeatureCollection\",\"features\":[\n"
      "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
      "\"coordinates\":[[139.7671234,35.6812345],[0.0000001,9.5000000]]},"
      "\n\"properties\":{\"road\":\"国道１号\",\"title\":\"国道１号_"
      "00000001\",\"number\":1,\"index\":0}},\n"
      "{\"type\":\"Feature\",\"geometry\":null,\n"
      "\"properties\":{\"road\":\"国道１号\",\"title\":\"EMPTY_00000002\","
      "\"number\":2,\"index\":1}},\n"
      "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
      "\"coordinates\":[[-99.1234567,-9.1234567],[-99.1234567,-9.1234567]]"
      "},\n\"properties\":{\"road\":\"国道１号\",\"title\":\"BAD\uFFFD_"
      "00000003\",\"number\":3,\"index\":2}}\n"
      "]}\n");
  // No features at all still make a collection.
  EXPECT_EQ(Written([](markup::OutputStream& out) {
              GeoJsonSegmentWriter w(out);
              w.BeginDocument();
              w.EndDocument();
            }),
            "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n");
}

TEST(KmlWriterTest, AFolderAndAPlacemarkPerFileALinePerSegment) {
  std::string kml = Written([](markup::OutputStream& out) {
    KmlWriter w(out);
    Drive(w);
  });
  // The roads take the maps' colours, in the maps' order.
  maps::RoadColours colours;
  const std::string first = KmlColour(colours.Next("国道１号"));
  const std::string second = KmlColour(colours.Next("A&B <\"C\">"));
  // The one-vertex segment repeats its vertex; the empty one has no line.
  EXPECT_EQ(kml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
            "<Folder><name>国道１号</name>\n"
            "<Placemark><name>国道１号</name><Style><LineStyle><color>" +
                first +
                "</color><width>3</width></LineStyle></Style>\n"
                "<MultiGeometry>\n"
                "<LineString><coordinates>139.7671234,35.6812345 "
                "0.0000001,9.5000000</coordinates></LineString>\n"
                "<LineString><coordinates>-99.1234567,-9.1234567 "
                "-99.1234567,-9.1234567</coordinates></LineString>\n"
                "</MultiGeometry></Placemark></Folder>\n"
                "<Folder><name>A&amp;B &lt;&quot;C&quot;&gt;</name>\n"
                "<Placemark><name>A&amp;B &lt;&quot;C&quot;&gt;</name>"
                "<Style><LineStyle><color>" +
                second +
                "</color><width>3</width></LineStyle></Style>\n"
                "<MultiGeometry>\n"
                "</MultiGeometry></Placemark></Folder>\n"
                "</Document>\n</kml>\n");
}

// KML writes a colour's bytes in the order alpha, blue, green, red.
TEST(KmlWriterTest, ColoursAreOpaqueAndBlueFirst) {
  const std::pair<const char*, const char*> cases[] = {{"#1f77b4", "ffb4771f"},
                                                       {"#ff0000", "ff0000ff"},
                                                       {"#00aa99", "ff99aa00"}};
  for (const auto& [rgb, kml] : cases) EXPECT_EQ(KmlColour(rgb), kml) << rgb;
}

TEST(MapExportsTest, ThePageShowsTitlesInUtf8) {
  std::string html = Written([](markup::OutputStream& out) {
    maps::HtmlMapSurvey survey;
    HtmlMapExporter e(out, survey.View(),
                      survey.Thinning(maps::PageVertexLimit),
                      maps::HtmlMapOptions{});
    Drive(e);
  });
  // Each title, then its vertices' count.
  EXPECT_NE(html.find("[0,\"国道１号_00000001\",2]"), std::string::npos);
  EXPECT_NE(html.find(",\"BAD\uFFFD_00000003\",1]"), std::string::npos);
}

}  // namespace
}  // namespace trkexport
