// The SVG map and the web-map page as export formats. The maps take a
// track file's vertices as plain digits and its titles in UTF-8; these hand
// on what the reader reads, the titles decoded (TitleText).
#ifndef ROAD2TRK_EXPORT_MAP_EXPORTS_H_
#define ROAD2TRK_EXPORT_MAP_EXPORTS_H_

#include <string_view>

#include "export/road_name.h"
#include "export/track_exporter.h"
#include "map/html_map.h"
#include "map/svg_map.h"

namespace trkexport {

// A map's first reading (MapSurvey, HtmlMapSurvey) as a reader of one track
// file; the caller begins each road on the survey itself.
template <typename Survey>
class SurveyReading final : public TrackVisitor {
 public:
  explicit SurveyReading(Survey& survey) : survey_(survey) {}
  void BeginSegment(std::string_view) override { survey_.BeginSegment(); }
  void AddVertex(const VertexText& vertex) override {
    survey_.AddVertex({vertex.latitude, vertex.longitude});
  }
  void EndSegment() override { survey_.EndSegment(); }

 private:
  Survey& survey_;
};

// The SVG map's second reading.
class SvgMapExporter final : public TrackExporter {
 public:
  SvgMapExporter(markup::OutputStream& out, const maps::MapView& view)
      : writer_(out, view) {}
  void BeginDocument() override { writer_.BeginDocument(); }
  void BeginTrack(std::string_view name) override { writer_.BeginTrack(name); }
  void BeginSegment(std::string_view) override { writer_.BeginSegment(); }
  void AddVertex(const VertexText& vertex) override {
    writer_.AddVertex({vertex.latitude, vertex.longitude});
  }
  void EndSegment() override { writer_.EndSegment(); }
  void EndTrack() override { writer_.EndTrack(); }
  void EndDocument() override { writer_.EndDocument(); }

 private:
  maps::SvgMapWriter writer_;
};

// The page's second reading.
class HtmlMapExporter final : public TrackExporter {
 public:
  HtmlMapExporter(markup::OutputStream& out, const maps::MapView& view,
                  const maps::ThinningPlan::Result& thinning,
                  const maps::HtmlMapOptions& options)
      : writer_(out, view, thinning, options) {}
  void BeginDocument() override { writer_.BeginDocument(); }
  void BeginTrack(std::string_view name) override { writer_.BeginTrack(name); }
  void BeginSegment(std::string_view title) override {
    writer_.BeginSegment(TitleText(title));
  }
  void AddVertex(const VertexText& vertex) override {
    writer_.AddVertex({vertex.latitude, vertex.longitude});
  }
  void EndSegment() override { writer_.EndSegment(); }
  void EndTrack() override { writer_.EndTrack(); }
  void EndDocument() override { writer_.EndDocument(); }
  bool PartsWritten() const { return writer_.PartsWritten(); }

 private:
  maps::HtmlMapWriter writer_;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_MAP_EXPORTS_H_
