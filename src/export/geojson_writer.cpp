#include "export/geojson_writer.h"

#include <optional>

#include "export/road_name.h"
#include "markup/markup_text.h"
#include "trackformat/track_format.h"

namespace trkexport {
namespace {

void AppendTitle(std::string& list, std::string_view rawTitle) {
  if (!list.empty()) list += ',';
  markup::AppendJsonString(list, TitleText(rawTitle));
}

// A vertex as a GeoJSON position, "[lon,lat]", after `out`: the first of a
// segment is also kept in `first` (a one-vertex line repeats it).
void AppendPosition(std::string& out, const VertexText& vertex,
                    std::string* first) {
  const std::size_t start = out.size();
  out += '[';
  out += vertex.longitude;
  out += ',';
  out += vertex.latitude;
  out += ']';
  if (first != nullptr) first->assign(out, start, std::string::npos);
}

}  // namespace

void GeoJsonWriter::BeginDocument() {
  out_.Write("{\"type\":\"FeatureCollection\",\"features\":[");
}

void GeoJsonWriter::BeginTrack(std::string_view name) {
  name_.assign(name);
  titles_.clear();
  titlesWithoutVertices_.clear();
  firstLine_ = true;
  out_.Write(firstFeature_ ? "\n" : ",\n");
  firstFeature_ = false;
  out_.Write(
      "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiLineString\","
      "\"coordinates\":[");
}

void GeoJsonWriter::BeginSegment(std::string_view title) {
  segmentTitle_.assign(title);
  segmentVertices_ = 0;
}

void GeoJsonWriter::AddVertex(const VertexText& vertex) {
  std::string& b = out_.Buffer();
  if (segmentVertices_ == 0) {
    b += firstLine_ ? "\n[" : ",\n[";
    firstLine_ = false;
    AppendPosition(b, vertex, &firstVertex_);
  } else {
    b += ',';
    AppendPosition(b, vertex, nullptr);
  }
  ++segmentVertices_;
  out_.Spill();
}

void GeoJsonWriter::EndSegment() {
  if (segmentVertices_ == 0) {
    AppendTitle(titlesWithoutVertices_, segmentTitle_);
    return;
  }
  std::string& b = out_.Buffer();
  if (segmentVertices_ == 1) {
    b += ',';
    b += firstVertex_;
  }
  b += ']';
  AppendTitle(titles_, segmentTitle_);
  out_.Spill();
}

void GeoJsonWriter::EndTrack() {
  std::string& b = out_.Buffer();
  b += "]},\n\"properties\":{\"name\":";
  markup::AppendJsonString(b, name_);
  b += ",\"titles\":[";
  b += titles_;
  b += ']';
  if (!titlesWithoutVertices_.empty()) {
    b += ",\"titlesWithoutVertices\":[";
    b += titlesWithoutVertices_;
    b += ']';
  }
  b += "}}";
  out_.Spill();
}

void GeoJsonWriter::EndDocument() { out_.Write("\n]}\n"); }

void GeoJsonSegmentWriter::BeginDocument() {
  out_.Write("{\"type\":\"FeatureCollection\",\"features\":[");
}

void GeoJsonSegmentWriter::BeginTrack(std::string_view name) {
  name_.clear();
  markup::AppendJsonString(name_, name);
  index_ = 0;
}

void GeoJsonSegmentWriter::BeginSegment(std::string_view title) {
  title_.assign(title);
  segmentVertices_ = 0;
  out_.Write(firstFeature_ ? "\n" : ",\n");
  firstFeature_ = false;
  out_.Write("{\"type\":\"Feature\",\"geometry\":");
}

void GeoJsonSegmentWriter::AddVertex(const VertexText& vertex) {
  std::string& b = out_.Buffer();
  if (segmentVertices_ == 0) {
    b += "{\"type\":\"LineString\",\"coordinates\":[";
    AppendPosition(b, vertex, &firstVertex_);
  } else {
    b += ',';
    AppendPosition(b, vertex, nullptr);
  }
  ++segmentVertices_;
  out_.Spill();
}

void GeoJsonSegmentWriter::EndSegment() {
  std::string& b = out_.Buffer();
  if (segmentVertices_ == 0) {
    b += "null";
  } else {
    if (segmentVertices_ == 1) {
      b += ',';
      b += firstVertex_;
    }
    b += "]}";
  }
  b += ",\n\"properties\":{\"road\":";
  b += name_;
  b += ",\"title\":";
  markup::AppendJsonString(b, TitleText(title_));
  b += ",\"number\":";
  if (std::optional<long> number = trackformat::TitleRoadNumber(title_)) {
    b += std::to_string(*number);
  } else {
    b += "null";
  }
  b += ",\"index\":";
  b += std::to_string(index_++);
  b += "}}";
  out_.Spill();
}

void GeoJsonSegmentWriter::EndDocument() { out_.Write("\n]}\n"); }

}  // namespace trkexport
