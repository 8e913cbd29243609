// Writing one arc as a track segment, and the header of a new track file.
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

#include <string>
#include <string_view>

#include "geodesy/angles.h"
#include "textio/channel.h"

namespace track {

void WriteTrackFileHeader(textio::FileChannel& file);

// An empty line, "H  " with all 80 bytes of the title, an empty line.
void WriteArcHeader(textio::FileChannel& file, std::string_view arcTitle);

// Appends to `out` the bytes WriteArcHeader writes for an 80-byte title.
void AppendArcHeader(std::string& out, std::string_view arcTitle);

// One vertex line, latitude first.
void WriteVertexLine(textio::FileChannel& file, geodesy::GeoPoint point);

// Appends to `out` the bytes WriteVertexLine writes for `point`, line end
// included. False, with nothing appended, when a value does not fit its
// field (NaN, infinity, or too many digits), where WriteVertexLine writes
// asterisks and reports 63.
[[nodiscard]] bool AppendVertexLine(std::string& out, geodesy::GeoPoint point);

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_WRITER_H_
