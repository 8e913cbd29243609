#include "export/kml_writer.h"

#include "markup/markup_text.h"

namespace trkexport {

std::string KmlColour(std::string_view rgb) {
  std::string colour = "ff";
  for (std::size_t at : {5u, 3u, 1u}) colour += rgb.substr(at, 2);
  return colour;
}

void KmlWriter::BeginDocument() {
  out_.Write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n");
}

void KmlWriter::BeginTrack(std::string_view name) {
  std::string& b = out_.Buffer();
  std::string escaped;
  markup::AppendXmlText(escaped, name);
  b += "<Folder><name>";
  b += escaped;
  b += "</name>\n<Placemark><name>";
  b += escaped;
  b += "</name><Style><LineStyle><color>";
  b += KmlColour(colours_.Next(name));
  b += "</color><width>3</width></LineStyle></Style>\n<MultiGeometry>\n";
  out_.Spill();
}

void KmlWriter::BeginSegment(std::string_view) { segmentVertices_ = 0; }

void KmlWriter::AddVertex(const VertexText& vertex) {
  std::string& b = out_.Buffer();
  b += segmentVertices_ == 0 ? "<LineString><coordinates>" : " ";
  const std::size_t pair = b.size();
  b += vertex.longitude;
  b += ',';
  b += vertex.latitude;
  if (segmentVertices_ == 0) firstVertex_.assign(b, pair, std::string::npos);
  ++segmentVertices_;
  out_.Spill();
}

void KmlWriter::EndSegment() {
  if (segmentVertices_ == 0) return;
  std::string& b = out_.Buffer();
  if (segmentVertices_ == 1) {
    b += ' ';
    b += firstVertex_;
  }
  b += "</coordinates></LineString>\n";
  out_.Spill();
}

void KmlWriter::EndTrack() {
  out_.Write("</MultiGeometry></Placemark></Folder>\n");
}

void KmlWriter::EndDocument() { out_.Write("</Document>\n</kml>\n"); }

}  // namespace trkexport
