// A format that road tracks are exported to as they are read, file by file:
// BeginDocument, then for every track file BeginTrack, its segments (the
// TrackVisitor calls) and EndTrack, then EndDocument. What it writes goes
// to an OutputStream; nothing of a track is kept after its EndTrack.
#ifndef ROAD2TRK_EXPORT_TRACK_EXPORTER_H_
#define ROAD2TRK_EXPORT_TRACK_EXPORTER_H_

#include <string_view>

#include "trackformat/track_reader.h"

namespace trkexport {

// trkexport reads track files with trackformat's reader, under these names.
using trackformat::ReadFailure;
using trackformat::ReadTrackFile;
using trackformat::TrackVisitor;
using trackformat::VertexText;

class TrackExporter : public TrackVisitor {
 public:
  virtual void BeginDocument() = 0;
  // The track file that the next BeginTrack reads, as trkexport was given
  // it; for formats that name it.
  virtual void TrackFile(std::string_view /*path*/) {}
  // `name`: the road's name in UTF-8 (RoadNameOfFile).
  virtual void BeginTrack(std::string_view name) = 0;
  virtual void EndTrack() = 0;
  virtual void EndDocument() = 0;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_TRACK_EXPORTER_H_
