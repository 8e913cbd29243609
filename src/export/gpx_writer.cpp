#include "export/gpx_writer.h"

#include "export/road_name.h"
#include "markup/markup_text.h"

namespace trkexport {

void GpxWriter::BeginDocument() {
  std::string& b = out_.Buffer();
  b += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  b += "<gpx version=\"1.1\" creator=\"road2trk\"";
  b += " xmlns=\"http://www.topografix.com/GPX/1/1\"";
  b += " xmlns:road2trk=\"";
  b += GpxNamespace;
  b += "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
  b += " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1";
  b += " http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
  out_.Spill();
}

void GpxWriter::BeginTrack(std::string_view name) {
  std::string& b = out_.Buffer();
  b += " <trk>\n  <name>";
  markup::AppendXmlText(b, name);
  b += "</name>\n";
  out_.Spill();
}

void GpxWriter::BeginSegment(std::string_view title) {
  title_ = TitleText(title);
  out_.Write("  <trkseg>\n");
}

void GpxWriter::AddVertex(const VertexText& vertex) {
  std::string& b = out_.Buffer();
  b += "   <trkpt lat=\"";
  b += vertex.latitude;
  b += "\" lon=\"";
  b += vertex.longitude;
  b += "\"/>\n";
  out_.Spill();
}

void GpxWriter::EndSegment() {
  // The schema puts a segment's extensions after its points.
  std::string& b = out_.Buffer();
  b += "   <extensions><road2trk:title>";
  markup::AppendXmlText(b, title_);
  b += "</road2trk:title></extensions>\n  </trkseg>\n";
  out_.Spill();
}

void GpxWriter::EndTrack() { out_.Write(" </trk>\n"); }

void GpxWriter::EndDocument() { out_.Write("</gpx>\n"); }

}  // namespace trkexport
