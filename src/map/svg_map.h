// An SVG map of road tracks, drawn in the view of a MapView (map_view.h):
// each road a path in its own colour (RoadColours) with a <title> of its
// name; a graticule labelled in degrees; the coastlines around Japan under
// the roads (coastline.h), darker than the graticule; a scale bar in
// kilometres; a title above the frame (roads, vertices, the view's extent),
// wrapped to the picture's width; a legend beside the frame.
//
// Road lines keep their width when a viewer zooms (vector-effect:
// non-scaling-stroke). A vertex closer than half a pixel to the last point
// drawn of its road is left out: the picture looks the same and a map of
// millions of vertices stays small. A segment that begins within half a
// pixel of where the road's line stands goes on from there. After its
// first point a road's path is written in relative steps of tenths of a
// pixel; a lone point is a dot (a line of no length, "h0", round caps).
//
// A road's vertices outside the view (MapView::IsOutlier) are not drawn;
// their places are marked at the frame, in the road's colour, with the
// road's name and position.
//
// The picture says where it lies: its <metadata> holds a road2trk:view
// element (namespace urn:road2trk:map:1) with the frame's box in degrees
// (south, north, west, east) and in pixels (x, y, width, height).
//
// The map is made in two readings of the inputs: MapSurvey learns the view,
// SvgMapWriter draws. Both take a track file's roads, segments and vertices
// in file order, as plain values (MapVertex).
#ifndef ROAD2TRK_MAP_SVG_MAP_H_
#define ROAD2TRK_MAP_SVG_MAP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_view.h"
#include "map/outlier_places.h"
#include "map/road_colour.h"
#include "markup/output_stream.h"

namespace maps {

// The second reading: writes the picture. BeginDocument, then for every
// road BeginTrack, its segments and EndTrack, then EndDocument.
class SvgMapWriter {
 public:
  SvgMapWriter(markup::OutputStream& out, const MapView& view)
      : out_(out), view_(view) {}
  void BeginDocument();
  // `name`: the road's name in UTF-8.
  void BeginTrack(std::string_view name);
  void BeginSegment();
  void AddVertex(const MapVertex& vertex);
  void EndSegment();
  void EndTrack();
  void EndDocument();

 private:
  // Ends the path's current run of points.
  void EndRun();
  void WriteLegend();

  markup::OutputStream& out_;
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

}  // namespace maps

#endif  // ROAD2TRK_MAP_SVG_MAP_H_
