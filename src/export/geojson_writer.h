// GeoJSON (RFC 7946): a FeatureCollection with one Feature per track file,
// its geometry a MultiLineString with one line per segment ([longitude,
// latitude], the track file's digits as they are), its properties "name"
// (the road's name) and "titles" (the titles of the lines, in order).
//
// A line needs two positions: a segment of one vertex gives a line of that
// vertex twice. A segment without vertices gives no line; its title goes to
// the property "titlesWithoutVertices", present only then. The geometry
// comes before the properties, so that a file streams through: only its
// titles are kept until its end. Lines end in LF.
//
// GeoJsonSegmentWriter writes the same roads one Feature per segment instead,
// for GIS programs that keep plain properties only: a LineString (a
// one-vertex segment's vertex twice; a segment without vertices has a null
// geometry) with the properties "road" (the road's name), "title",
// "number" (the road number at the title's end, TitleRoadNumber in
// trackformat/track_format.h) and "index" (the segment's place in its file,
// from 0).
#ifndef ROAD2TRK_EXPORT_GEOJSON_WRITER_H_
#define ROAD2TRK_EXPORT_GEOJSON_WRITER_H_

#include <string>
#include <string_view>

#include "export/track_exporter.h"
#include "markup/output_stream.h"

namespace trkexport {

class GeoJsonWriter final : public TrackExporter {
 public:
  explicit GeoJsonWriter(markup::OutputStream& out) : out_(out) {}
  void BeginDocument() override;
  void BeginTrack(std::string_view name) override;
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;
  void EndTrack() override;
  void EndDocument() override;

 private:
  markup::OutputStream& out_;
  bool firstFeature_ = true;
  std::string name_;
  // The JSON texts of the titles so far, comma-separated.
  std::string titles_;
  std::string titlesWithoutVertices_;
  std::string segmentTitle_;  // the open segment's, raw
  bool firstLine_ = true;
  long segmentVertices_ = 0;
  std::string firstVertex_;  // "[lon,lat]" of the open segment
};

class GeoJsonSegmentWriter final : public TrackExporter {
 public:
  explicit GeoJsonSegmentWriter(markup::OutputStream& out) : out_(out) {}
  void BeginDocument() override;
  void BeginTrack(std::string_view name) override;
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;
  void EndTrack() override {}
  void EndDocument() override;

 private:
  markup::OutputStream& out_;
  bool firstFeature_ = true;
  std::string name_;   // the road's, as a JSON string
  long index_ = 0;     // of the open segment in its file
  std::string title_;  // the open segment's, raw
  long segmentVertices_ = 0;
  std::string firstVertex_;  // "[lon,lat]" of the open segment
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_GEOJSON_WRITER_H_
