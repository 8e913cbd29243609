// The track output of one arc: its title, its file and its segment. What the
// arc is (its road's name, whether it is written) and where its vertex lines
// come from is the caller's business.
#ifndef ROAD2TRK_TRACK_OUTPUT_ARC_H_
#define ROAD2TRK_TRACK_OUTPUT_ARC_H_

#include <cstdint>
#include <string_view>

#include "textio/channel.h"
#include "track/track_file.h"

namespace track {

// What names an arc's output.
struct ArcOutput {
  // The road's 120-byte name ("UNKNOWNROAD" for a number no entry holds).
  std::string_view roadName;
  // True for a named road, and for an unnamed one when the answer was 1.
  bool written = false;
  // The title's other parts: the list names and the road number.
  std::string_view folderName;
  std::string_view subFolderName;
  std::int32_t roadNumber = 0;
  // Where the road's name was read, for a name that names no file.
  textio::NameSource nameSource = {};
};

// The vertex lines of one arc.
class VertexLines {
 public:
  // Writes the lines to `file` (WriteVertexLine's bytes). With no file, for
  // an arc that is not written, takes them all the same: vertex records are
  // read, so that the arc file stays in step.
  virtual void Write(textio::FileChannel* file) = 0;

 protected:
  ~VertexLines() = default;
};

// Handles one arc completely: composes the title (63 for a road number of
// more than 8 digits, for every arc) and the file name, and, when the arc is
// written, opens or creates the road's track file and writes the segment;
// the file stays open for the road's next arc (track_file.h). The lines are
// taken in every case.
void OutputArc(const ArcOutput& arc, VertexLines& lines, TrackFile& track);

// Writes an arc of a road whose segment was laid out beforehand: its title
// lines and vertex lines (AppendArcHeader's and AppendVertexLine's bytes),
// to the track file `fileName` (ComposeTrackFileName's name without its
// trailing blanks), as OutputArc writes a written arc. `nameSource`: where
// the road's name was read.
void OutputLaidOutArc(std::string_view fileName, std::string_view segment,
                      TrackFile& track, textio::NameSource nameSource = {});

}  // namespace track

#endif  // ROAD2TRK_TRACK_OUTPUT_ARC_H_
