// The track file's record layout: the header of a new file, and each arc as
// one segment laid out in memory, to be handed to its file in one write.
//
// A track file reads:
//   H  COORDINATE SYSTEM
//   U  LAT LON DEG
//   (empty)
//   H  R DATUM
//   M  G WGS84
// then for every arc an empty line, "H  " and the 80-byte title, an empty
// line, and one line per vertex: "T  N" latitude (10 columns, 7 decimals)
// " E" longitude (11 columns, 7 decimals). Every line ends in CR LF.
#ifndef ROAD2TRK_TRACK_TRACK_WRITER_H_
#define ROAD2TRK_TRACK_TRACK_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "geodesy/angles.h"
#include "textio/diagnostics.h"

namespace track {

// The five header lines.
inline constexpr std::string_view TrackFileHeader =
    "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\nH  R DATUM\r\nM  G "
    "WGS84\r\n";

// Appends an empty line, "H  " with all 80 bytes of the title, an empty line:
// ArcHeaderBytes.
void AppendArcHeader(std::string& out, std::string_view arcTitle);
inline constexpr std::size_t ArcHeaderBytes = 2 + 3 + 80 + 2 + 2;

// Appends one vertex line, latitude first, line end included: always
// VertexLineBytes, asterisks included. A value that
// does not fit its field (NaN, infinity, or too many digits) fills it with
// asterisks, and the error-level diagnostic 63 on `place` (the track file)
// follows the line, once however many fields overflowed.
void AppendVertexLine(std::string& out, geodesy::GeoPoint point,
                      const textio::DiagnosticPlace& place);
inline constexpr std::size_t VertexLineBytes = 4 + 10 + 2 + 11 + 2;

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_WRITER_H_
