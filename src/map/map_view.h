// The view of a map of road tracks, fitted to where most vertices are: an
// equirectangular projection, longitude scaled by the cosine of the view's
// middle latitude, fitted to about 1200 pixels, and the SVG map's layout
// around it (the title above the frame, the legend beside it). The web-map
// page opens on the same view.
//
// Vertices are counted in cells of 0.1 degree; the core is the box of the
// middle 90 % of the vertices by latitude and by longitude (5 % cut at each
// side). A cell whose centre lies farther outside the core than the core's
// larger side (at least 50 km) is an outlier: a road there (a sub-folder
// converted in a wrong zone, say) does not widen the view. The view is the
// box of every vertex that is no outlier.
//
// The legend gives each road's colour and name, in road order: every road
// up to MostLegendRoads, beyond that the MostLegendRoads with the most
// vertices and a last line "and N more". Its rows fill columns as tall as
// the frame.
//
// The view is learnt in a first reading of the inputs (MapSurvey), which
// takes a track file's roads, segments and vertices in file order, as plain
// values (MapVertex).
#ifndef ROAD2TRK_MAP_MAP_VIEW_H_
#define ROAD2TRK_MAP_MAP_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "map/road_colour.h"

namespace maps {

// Degrees: south <= north, west <= east.
struct GeoBox {
  double south = 0;
  double north = 0;
  double west = 0;
  double east = 0;
};

// A vertex as a track file writes it: decimal degrees, the digits without
// their leading blanks ("43.5839772", "-0.1234567"), in the form of a
// track file's vertex line (an optional minus, digits, an optional point
// and digits). The views live only for the call.
struct MapVertex {
  std::string_view latitude;
  std::string_view longitude;
};

inline constexpr std::size_t MostLegendRoads = 40;
// The most places of far-off roads the SVG map marks at its frame; the
// title counts the others.
inline constexpr std::size_t MostMarkers = 30;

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
class MapSurvey {
 public:
  // `name`: the road's name in UTF-8.
  void BeginTrack(std::string_view name);
  void BeginSegment() {}
  void AddVertex(const MapVertex& vertex);
  void EndSegment() {}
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

// Implementation details follow.

// The SVG map's layout, which the view leaves room for and the drawing
// follows: pixels, font sizes in pixels.
namespace layout {
inline constexpr double MarginRight = 30;
inline constexpr double TitleFontSize = 13;
inline constexpr double TitleLineHeight = 17;
inline constexpr double LegendRowHeight = 18;
inline constexpr double LegendSwatch = 24;  // the length of a road's sample
}  // namespace layout

// Kilometres in a degree of latitude (a mean over the latitudes).
inline constexpr double KmPerDegree = 111.2;

// The map's title. `unmarkedPlaces`: places of far-off roads not marked at
// the frame (past MostMarkers).
std::string MapTitle(const MapView& view, std::uint64_t unmarkedPlaces);

// The legend's last line, for the roads it does not list.
std::string MoreRoadsText(std::uint64_t unlisted);

}  // namespace maps

#endif  // ROAD2TRK_MAP_MAP_VIEW_H_
