// KML 2.2 (OGC 07-147r2): a Document with one Folder per track file, named
// after its road, holding one Placemark of that name whose MultiGeometry
// holds a LineString per segment ("longitude,latitude" pairs, the track
// file's digits as they are). A segment of one vertex gives a line of that
// vertex twice; a segment without vertices gives no line. Each placemark's
// line style has the road's colour on the maps (map/road_colour.h), in
// KML's aabbggrr order. Lines end in LF.
#ifndef ROAD2TRK_EXPORT_KML_WRITER_H_
#define ROAD2TRK_EXPORT_KML_WRITER_H_

#include <string>
#include <string_view>

#include "export/track_exporter.h"
#include "map/road_colour.h"
#include "markup/output_stream.h"

namespace trkexport {

// "#rrggbb" as KML's opaque "ffbbggrr".
std::string KmlColour(std::string_view rgb);

class KmlWriter final : public TrackExporter {
 public:
  explicit KmlWriter(markup::OutputStream& out) : out_(out) {}
  void BeginDocument() override;
  void BeginTrack(std::string_view name) override;
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;
  void EndTrack() override;
  void EndDocument() override;

 private:
  markup::OutputStream& out_;
  maps::RoadColours colours_;
  long segmentVertices_ = 0;
  std::string firstVertex_;  // "lon,lat" of the open segment
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_KML_WRITER_H_
