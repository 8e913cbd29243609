#include "track/output_arc.h"

#include "textio/diagnostics.h"
#include "track/track_names.h"
#include "track/track_writer.h"

namespace track {
namespace {

// Opens or creates the road's track file, a new one with its header, and
// leaves it ready for the arc's segment.
textio::FileChannel& BeginSegment(std::string_view fileName, TrackFile& track,
                                  textio::NameSource nameSource) {
  bool created = OpenTrackFile(track, fileName, nameSource);
  textio::FileChannel& file = track.channel();
  if (created) {
    // A new file is never left without its header: a later run would
    // append to it as it is.
    textio::InterruptHold hold;
    WriteTrackFileHeader(file);
  }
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
  textio::FileChannel& file =
      BeginSegment(fileName.TrimmedRight(), track, arc.nameSource);
  WriteArcHeader(file, title.view());
  lines.Write(&file);
  CloseTrackFile(track);
}

void OutputLaidOutArc(std::string_view fileName, std::string_view segment,
                      TrackFile& track, textio::NameSource nameSource) {
  BeginSegment(fileName, track, nameSource);
  CloseTrackFile(track, segment);
}

}  // namespace track
