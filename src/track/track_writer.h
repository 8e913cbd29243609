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

#include <cstdint>
#include <string_view>

#include "driver/arc_file.h"
#include "geodesy/angles.h"
#include "geodesy/plane_to_geographic.h"
#include "textio/channel.h"

namespace track {

void WriteTrackFileHeader(textio::FileChannel& file);

// An empty line, "H  " with all 80 bytes of the title, an empty line.
void WriteArcHeader(textio::FileChannel& file, std::string_view arcTitle);

// Reads the arc's vertexCount vertex records (none when 0 or negative),
// converts each and, when `file` is given, writes its vertex line. An arc
// that is not written passes no file: its records are read all the same, so
// the arc file stays in step.
void WriteArcVertices(textio::FileChannel* file, std::int32_t vertexCount,
                      const geodesy::ZoneConverter& converter,
                      driver::ArcFile& arcs);

// One vertex line, latitude first.
void WriteVertexLine(textio::FileChannel& file, geodesy::GeoPoint point);

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_WRITER_H_
