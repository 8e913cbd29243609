#include "track/track_writer.h"

#include "textio/record_layout.h"

namespace track {

using textio::FixedColumns;
using textio::Literal;
using textio::RecordBreak;
using textio::TextColumns;

void WriteTrackFileHeader(textio::FileChannel& file) {
  static constexpr textio::LayoutItem Line1[] = {
      Literal("H  COORDINATE SYSTEM")};
  static constexpr textio::LayoutItem Line2[] = {Literal("U  LAT LON DEG")};
  static constexpr textio::LayoutItem Lines3And4[] = {RecordBreak,
                                                      Literal("H  R DATUM")};
  static constexpr textio::LayoutItem Line5[] = {Literal("M  G WGS84")};
  textio::WriteRecords(file, Line1);
  textio::WriteRecords(file, Line2);
  textio::WriteRecords(file, Lines3And4);
  textio::WriteRecords(file, Line5);
}

void WriteArcHeader(textio::FileChannel& file, std::string_view arcTitle) {
  static constexpr textio::LayoutItem Layout[] = {RecordBreak, Literal("H  "),
                                                  TextColumns(80), RecordBreak};
  const textio::LayoutValue title[] = {arcTitle};
  textio::WriteRecords(file, Layout, title);
}

void WriteVertexLine(textio::FileChannel& file, geodesy::GeoPoint point) {
  static constexpr textio::LayoutItem Layout[] = {
      Literal("T  N"), FixedColumns(10, 7), Literal(" E"), FixedColumns(11, 7)};
  const textio::LayoutValue values[] = {point.latitude, point.longitude};
  textio::WriteRecords(file, Layout, values);
}

void WriteArcVertices(textio::FileChannel* file, std::int32_t vertexCount,
                      const geodesy::ZoneConverter& converter,
                      driver::ArcFile& arcs) {
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    geodesy::PlaneRectPoint p = driver::ReadNextVertex(arcs);
    geodesy::GeographicDms g = converter.Convert(p);
    geodesy::GeoPoint point{geodesy::DmsToDegrees(g.latitude),
                            geodesy::DmsToDegrees(g.longitude)};
    if (file != nullptr) WriteVertexLine(*file, point);
  }
}

}  // namespace track
