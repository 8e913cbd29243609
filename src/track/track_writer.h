// The track file's segments laid out in memory, each to be handed to its
// file in one write. The layout (the header of a new file, the title line,
// the vertex line) is trackformat's (trackformat/track_format.h), which
// trkexport's reader reads.
#ifndef ROAD2TRK_TRACK_TRACK_WRITER_H_
#define ROAD2TRK_TRACK_TRACK_WRITER_H_

#include <string>
#include <string_view>

#include "geodesy/angles.h"
#include "textio/diagnostics.h"
#include "trackformat/track_format.h"

namespace track {

// Appends an empty line, the title line of `arcTitle` (all TitleBytes of
// it, as ComposeArcTitle makes it), an empty line:
// trackformat::SegmentHeaderBytes.
void AppendArcHeader(std::string& out, std::string_view arcTitle);

// Appends one vertex line, latitude first, line end included: always
// trackformat::VertexLineBytes, asterisks included. A value that does not
// fit its field (NaN, infinity, or too many digits) fills it with
// asterisks, and the error-level diagnostic 63 on `place` (the track file)
// follows the line, once however many fields overflowed.
void AppendVertexLine(std::string& out, geodesy::GeoPoint point,
                      const textio::DiagnosticPlace& place);

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_WRITER_H_
