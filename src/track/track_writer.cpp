#include "track/track_writer.h"

#include "textio/fixed_format.h"

namespace track {

void AppendArcHeader(std::string& out, std::string_view arcTitle) {
  out += "\r\nH  ";
  out += arcTitle;
  out += "\r\n\r\n";
}

void AppendVertexLine(std::string& out, geodesy::GeoPoint point,
                      const textio::DiagnosticPlace& place) {
  char line[4 + 10 + 2 + 11 + 2] = {'T', ' ', ' ', 'N'};
  const bool latitudeFits =
      textio::FormatFixed(point.latitude, 10, 7, line + 4);
  line[14] = ' ';
  line[15] = 'E';
  const bool longitudeFits =
      textio::FormatFixed(point.longitude, 11, 7, line + 16);
  line[27] = '\r';
  line[28] = '\n';
  out.append(line, sizeof line);
  if (!latitudeFits || !longitudeFits)
    textio::ReportDiagnostic(textio::OutputConversionError, place);
}

}  // namespace track
