// GPX 1.1: one <trk> per track file, its <name> the road's name; one
// <trkseg> per segment, whose <extensions> hold the segment's title as
// <road2trk:title> in this project's namespace (GpxNamespace). The lat and
// lon attributes carry the track file's digits as they are. Lines end in
// LF.
#ifndef ROAD2TRK_EXPORT_GPX_WRITER_H_
#define ROAD2TRK_EXPORT_GPX_WRITER_H_

#include <string>

#include "export/track_exporter.h"
#include "markup/output_stream.h"

namespace trkexport {

inline constexpr char GpxNamespace[] = "urn:road2trk:gpx:1";

class GpxWriter final : public TrackExporter {
 public:
  explicit GpxWriter(markup::OutputStream& out) : out_(out) {}
  void BeginDocument() override;
  void BeginTrack(std::string_view name) override;
  void BeginSegment(std::string_view title) override;
  void AddVertex(const VertexText& vertex) override;
  void EndSegment() override;
  void EndTrack() override;
  void EndDocument() override;

 private:
  markup::OutputStream& out_;
  std::string title_;  // the open segment's, in UTF-8
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_GPX_WRITER_H_
