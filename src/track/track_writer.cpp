#include "track/track_writer.h"

#include <cstring>

#include "textio/fixed_format.h"

namespace track {

void AppendArcHeader(std::string& out, std::string_view arcTitle) {
  out += trackformat::LineEnd;
  out += trackformat::TitleMark;
  out += arcTitle;
  out += trackformat::LineEnd;
  out += trackformat::LineEnd;
}

void AppendVertexLine(std::string& out, geodesy::GeoPoint point,
                      const textio::DiagnosticPlace& place) {
  using trackformat::LatitudeMark;
  using trackformat::LineEnd;
  using trackformat::LongitudeMark;
  char line[trackformat::VertexLineBytes];
  std::memcpy(line, LatitudeMark.data(), LatitudeMark.size());
  const bool latitudeFits = textio::FormatFixed(
      point.latitude, trackformat::LatitudeColumns, trackformat::VertexDecimals,
      line + trackformat::LatitudeStart);
  std::memcpy(line + trackformat::LongitudeMarkStart, LongitudeMark.data(),
              LongitudeMark.size());
  const bool longitudeFits = textio::FormatFixed(
      point.longitude, trackformat::LongitudeColumns,
      trackformat::VertexDecimals, line + trackformat::LongitudeStart);
  std::memcpy(line + trackformat::VertexTextBytes, LineEnd.data(),
              LineEnd.size());
  out.append(line, sizeof line);
  if (!latitudeFits || !longitudeFits)
    textio::ReportDiagnostic(textio::OutputConversionError, place);
}

}  // namespace track
