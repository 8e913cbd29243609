// An SVG map of road tracks: an equirectangular view, longitude scaled by the
// cosine of the view's middle latitude, fitted to about 1200 pixels; each
// road a path in its own colour (RoadColours) with a <title> of its name; a
// graticule labelled in degrees; the coastlines around Japan under the roads
// (coastline.h), darker than the graticule; a scale bar in kilometres; a title
// above the frame (roads, vertices, the view's extent), wrapped to the
// picture's width; a legend beside the frame.
//
// The legend gives each road's colour and name, in road order: every road
// up to MostLegendRoads, beyond that the MostLegendRoads with the most
// vertices and a last line "and N more". Its rows fill columns as tall as
// the frame.
//
// Road lines keep their width when a viewer zooms (vector-effect:
// non-scaling-stroke). A vertex closer than half a pixel to the last point
// drawn of its road is left out: the picture looks the same and a map of
// millions of vertices stays small. A segment that begins within half a
// pixel of where the road's line stands goes on from there. After its
// first point a road's path is written in relative steps of tenths of a
// pixel; a lone point is a dot (a line of no length, "h0", round caps).
//
// The view holds where most vertices are. Vertices are counted in cells of
// 0.1 degree; the core is the box of the middle 90 % of the vertices by
// latitude and by longitude (5 % cut at each side). A cell whose centre lies
// farther outside the core than the core's larger side (at least 50 km) is
// an outlier: a road there (a sub-folder converted in a wrong zone, say) is
// not drawn and does not widen the view, but is marked at the frame, in the
// road's colour, with its name and position. The view is the box of every
// vertex that is no outlier.
//
// The picture says where it lies: its <metadata> holds a road2trk:view
// element (namespace urn:road2trk:map:1) with the frame's box in degrees
// (south, north, west, east) and in pixels (x, y, width, height).
//
// The map is made in two readings of the inputs: MapSurvey learns the view,
// SvgMapWriter draws.
#ifndef ROAD2TRK_EXPORT_SVG_MAP_H_
#define ROAD2TRK_EXPORT_SVG_MAP_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/outlier_places.h"
#include "export/output_stream.h"
#include "export/road_palette.h"
#include "export/track_exporter.h"

namespace trkexport {

// Degrees: south <= north, west <= east.
struct GeoBox {
  double south = 0;
  double north = 0;
  double west = 0;
  double east = 0;
};

inline constexpr std::size_t MostLegendRoads = 40;

// A road as the legend lists it.
struct LegendEntry {
  std::string name;    // UTF-8
  std::string colour;  // "#rrggbb" (RoadColours)
  std::uint64_t vertices = 0;
};

// Where the view lies, how a position projects into the picture, and where
// the title and the legend go.
struct MapView {
  GeoBox view;   // what the frame shows
  GeoBox reach;  // the core grown by its margin: cells outside are outliers
  double xScale = 1;  // pixels per degree of longitude
  double yScale = 1;  // pixels per degree of latitude
  double left = 0;    // the frame in pixels
  double top = 0;
  double width = 0;
  double height = 0;
  double pictureWidth = 0;
  double pictureHeight = 0;
  std::uint64_t roads = 0;
  std::uint64_t vertices = 0;
  std::uint64_t outlierVertices = 0;
  // Lines kept above the frame for the title: as many as the longest title
  // the map can have takes at the picture's width.
  int titleLines = 1;
  // The legend's roads, in road order, and how many are not listed.
  std::vector<LegendEntry> legend;
  std::uint64_t unlisted = 0;
  int legendRows = 1;                 // rows in a column
  std::vector<double> legendColumns;  // the left edge of each column

  // A vertex in a cell outside `reach`.
  bool IsOutlier(double latitude, double longitude) const;
  double X(double longitude) const {
    return left + (longitude - view.west) * xScale;
  }
  double Y(double latitude) const {
    return top + (view.north - latitude) * yScale;
  }
};

// The first reading: counts vertices per cell and per road.
class MapSurvey final : public TrackVisitor {
 public:
  void BeginTrack(std::string_view name);
  void BeginSegment(std::string_view) override {}
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override {}
  // The view for what was read.
  MapView View() const;

  struct Cell {
    std::uint64_t count = 0;
    GeoBox bounds;  // of the cell's vertices
  };

 private:
  std::unordered_map<std::uint64_t, Cell> cells_;
  std::vector<LegendEntry> roads_;
  RoadColours colours_;
  std::uint64_t vertices_ = 0;
};

// The second reading: writes the picture.
class SvgMapWriter final : public TrackExporter {
 public:
  SvgMapWriter(OutputStream& out, const MapView& view)
      : out_(out), view_(view) {}
  void BeginDocument() override;
  void BeginTrack(std::string_view name) override;
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;
  void EndTrack() override;
  void EndDocument() override;

 private:
  // Ends the path's current run of points.
  void EndRun();
  void WriteLegend();

  OutputStream& out_;
  MapView view_;
  std::string name_;
  std::uint64_t road_ = 0;
  bool penDown_ = false;        // the path goes on from the last point
  bool segmentBegins_ = false;  // no vertex of the open segment seen yet
  int runPoints_ = 0;           // points drawn in the current run
  double lastX_ = 0;            // the last point drawn, in pixels
  double lastY_ = 0;
  long penX_ = 0;  // the path's current point, in tenths of a pixel
  long penY_ = 0;
  char command_ = 0;  // the path's last command letter; 0 before the first
  // Places of outlying vertices, in road order.
  OutlierPlaces outliers_;
  RoadColours colours_;
  std::vector<std::string_view> roadColours_;  // of each road so far
};

// Parses a number of a vertex line (ParseVertexLine's form).
double DegreesOf(std::string_view digits);

// Implementation details follow.

// The width in pixels of `text` (UTF-8) at `fontSize`, measured generously
// for the widest common sans-serif faces: a layout made with it leaves room.
double TextWidth(std::string_view text, double fontSize);

// `text` cut at its blanks into lines no wider than `width` at `fontSize`
// (TextWidth); a word wider than that alone is a line of its own.
std::vector<std::string> WrapText(std::string_view text, double fontSize,
                                  double width);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_SVG_MAP_H_
