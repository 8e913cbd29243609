#include "track/output_arc.h"

#include "textio/diagnostics.h"
#include "track/track_names.h"
#include "track/track_writer.h"

namespace track {
namespace {

// Opens or creates the road's track file and leaves it ready for the arc's
// segment, after the header for a new or empty file: the header goes in the
// arc's write, so that a file is never left with half of it.
textio::FileChannel& BeginSegment(std::string_view fileName, TrackFile& track) {
  bool needsHeader = OpenTrackFile(track, fileName);
  textio::FileChannel& file = track.channel();
  if (needsHeader) WriteTrackFileHeader(file);
  return file;
}

}  // namespace

void OutputArc(const ArcOutput& arc, VertexLines& lines, TrackFile& track) {
  textio::TextField title = ComposeArcTitle(arc.roadName, arc.folderName,
                                            arc.subFolderName, arc.roadNumber);
  textio::TextField fileName = ComposeTrackFileName(arc.roadName);
  if (!arc.written) {
    lines.Write(nullptr);
    return;
  }
  textio::FileChannel& file = BeginSegment(fileName.TrimmedRight(), track);
  WriteArcHeader(file, title.view());
  lines.Write(&file);
  CloseTrackFile(track);
}

void OutputLaidOutArc(std::string_view fileName, std::string_view segment,
                      TrackFile& track) {
  BeginSegment(fileName, track);
  CloseTrackFile(track, segment);
}

}  // namespace track
