#include "track/track_writer.h"

#include "textio/fixed_format.h"
#include "textio/record_layout.h"
#include "track/track_names.h"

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
  static constexpr textio::LayoutItem Layout[] = {
      RecordBreak, Literal("H  "),
      TextColumns(static_cast<int>(ArcTitleLength)), RecordBreak};
  const textio::LayoutValue title[] = {arcTitle};
  textio::WriteRecords(file, Layout, title);
}

void AppendArcHeader(std::string& out, std::string_view arcTitle) {
  out += "\r\nH  ";
  out += arcTitle;
  out += "\r\n\r\n";
}

void WriteVertexLine(textio::FileChannel& file, geodesy::GeoPoint point) {
  static constexpr textio::LayoutItem Layout[] = {
      Literal("T  N"), FixedColumns(10, 7), Literal(" E"), FixedColumns(11, 7)};
  const textio::LayoutValue values[] = {point.latitude, point.longitude};
  textio::WriteRecords(file, Layout, values);
}

bool AppendVertexLine(std::string& out, geodesy::GeoPoint point) {
  // "T  N" latitude(10) " E" longitude(11) CR LF, as WriteVertexLine's layout.
  char line[4 + 10 + 2 + 11 + 2] = {'T', ' ', ' ', 'N'};
  if (!textio::FormatFixed(point.latitude, 10, 7, line + 4)) return false;
  line[14] = ' ';
  line[15] = 'E';
  if (!textio::FormatFixed(point.longitude, 11, 7, line + 16)) return false;
  line[27] = '\r';
  line[28] = '\n';
  out.append(line, sizeof line);
  return true;
}

}  // namespace track
