// One sub-folder's data set: its attribute file, then every arc of its arc
// file laid out for the track files, arc by arc (ConvertArcs). Done in the
// run's order, each arc handed to its file as soon as it is laid out
// (ProcessSubFolder), or in two steps: converted ahead of the order on a
// worker thread, the laid-out arcs kept (PrepareSubFolder), then written in
// the order (CommitSubFolder). The same bytes either way.
#ifndef ROAD2TRK_DRIVER_SUB_FOLDER_H_
#define ROAD2TRK_DRIVER_SUB_FOLDER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/arc_file.h"
#include "driver/batch_context.h"
#include "driver/road_attributes.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "track/track_file.h"

namespace driver {

inline constexpr int RoadFileUnit = 20;

// What lives for the whole run.
struct RunState {
  // `trackFiles`: track files held open at most.
  explicit RunState(std::size_t trackFiles) : files(trackFiles) {}

  BatchContext context;
  RoadAttributes attributes;
  track::TrackFiles files;
  // Vertices of written arcs that the grid shift gave the three-parameter
  // shift instead (no cell of the grid holds them).
  std::uint64_t verticesOutsideGrid = 0;
  // Sub-folders converted whole (one listed twice counts twice), and those
  // of them whose datum selects Bessel 1841 (the Tokyo datum).
  std::uint64_t dataSets = 0;
  std::uint64_t besselDataSets = 0;
};

// Where ConvertArcs hands the arcs it lays out.
class ArcSink {
 public:
  // An arc of the road named `roadName` (its 120 bytes) is written: called
  // before its vertex records are read; `nameSource` tells where the name
  // was read. Gives where a 63 for one of its vertex lines is reported.
  virtual textio::DiagnosticPlace BeginArc(std::size_t entry,
                                           std::string_view roadName,
                                           textio::NameSource nameSource) = 0;
  // The bytes laid out from `start` in `out` (whole lines) reached the most
  // the sink takes at once (Limit): the sink takes them (and erases them
  // from `out`) and returns true, or gives the sub-folder up.
  [[nodiscard]] virtual bool Piece(std::string& out, std::size_t start) = 0;
  // The arc's segment, from `start` in `out`, is complete.
  virtual void EndArc(std::string& out, std::size_t start) = 0;
  // How far `out` may grow for an arc laid out from `start`.
  virtual std::size_t Limit(std::size_t start) const = 0;
  // False once the sub-folder is to be given up before its next arc.
  virtual bool Continues() const { return true; }

 protected:
  ~ArcSink() = default;
};

// Reads the arcs of the arc file open on `roadFile`, at most its header's
// recordCount, and lays each written arc out in `out` (its title lines and
// vertex lines, track_writer.h) for `sink`: an arc of a named road, or of an
// unnamed one when `writesUnnamedRoads`. Each vertex is converted on the
// data set's ellipsoid, then moved by `runShift` when the data set lies on
// the Tokyo datum (geodesy::VertexConversion). The title is composed for every
// arc (63 for a road number of more than 8 digits). The vertex records of an
// arc that is not written are read and not converted. Interrupts are acted on
// at every vertex record (CheckInterrupt). False when the sink gave up. Adds to
// `verticesOutsideGrid` the vertices of written arcs that a grid shift left
// to the three-parameter shift.
bool ConvertArcs(textio::FileChannel& roadFile,
                 const RoadAttributes& attributes, std::string_view folderName,
                 std::string_view subFolderName, bool writesUnnamedRoads,
                 geodesy::DatumShift runShift, ArcSink& sink, std::string& out,
                 std::uint64_t& verticesOutsideGrid);

// The arcs of the arc file open on `roadFile` in the run's order: each
// written arc goes to its track file in `files` as soon as it is laid out.
// Adds to `verticesOutsideGrid` as ConvertArcs does.
void WriteArcs(textio::FileChannel& roadFile, const RoadAttributes& attributes,
               const BatchContext& context, track::TrackFiles& files,
               std::uint64_t& verticesOutsideGrid);

// One data set in the run's order: reads the attribute file, then every arc
// of the arc file (WriteArcs). The paths are in the list files' own form
// (backslash separators). Road files are opened for reading only, never
// created: a missing one ends the run with 29, as every other failure ends
// it.
void ProcessSubFolder(RunState& run, std::string_view attributePath,
                      std::string_view arcPath);

// A sub-folder converted ahead of the run's order: what writing it in the
// order needs, and nothing the order decides.
struct PreparedSubFolder {
  // False when the sub-folder must be processed in the order instead
  // (ProcessSubFolder), because converting it ahead would have met a
  // missing file, reported a diagnostic (63 included), depended on the
  // selector carried in from earlier attribute files, passed the memory
  // allowed for it, or was stopped.
  bool ready = false;
  // The selector the attribute file leaves, when it supplied one; else the
  // carried selector stays.
  bool setsSelector = false;
  std::int32_t selector = 0;
  // The attribute file's datum selects Bessel 1841.
  bool onBessel = false;
  // The files read, as the system's paths (NativeInputPath): the run's
  // order decides which entries exist, so it must find the same ones.
  std::string attributeFile;
  std::string arcFile;
  // The track file of each entry whose road has a written arc, by entry
  // (ComposeTrackFileName's name without its trailing blanks; empty for the
  // others: a composed name is never empty).
  std::vector<std::string> trackFileNames;
  // The line of the attribute file each of those entries' names was read
  // from, by entry (for a name that names no file).
  std::vector<std::int64_t> nameLines;
  // The written arcs, in order: the entry of the road's name, and where the
  // arc's segment (its title lines and vertex lines) ends in `segments`.
  struct Arc {
    std::size_t entry;
    std::size_t segmentEnd;
  };
  std::vector<Arc> arcs;
  std::string segments;
  // ConvertArcs's count of vertices outside the grid.
  std::uint64_t verticesOutsideGrid = 0;
};

// The memory a sub-folder converted ahead may lay out its arcs in: Bytes(),
// and more each time Grow finds room. The bytes laid out pass Bytes() by
// SegmentSlack at most (an arc header and a vertex line) before Grow is
// called.
inline constexpr std::size_t SegmentSlack = 256;
class SegmentRoom {
 public:
  virtual std::size_t Bytes() const = 0;
  // Makes Bytes() larger; false when the memory allowed is taken.
  [[nodiscard]] virtual bool Grow() = 0;

 protected:
  ~SegmentRoom() = default;
};

// A room of a fixed size.
class FixedRoom final : public SegmentRoom {
 public:
  explicit FixedRoom(std::size_t bytes) : bytes_(bytes) {}
  std::size_t Bytes() const override { return bytes_; }
  bool Grow() override { return false; }

 private:
  std::size_t bytes_;
};

// What a worker needs to convert a sub-folder.
struct SubFolderWork {
  std::string attributePath;  // list form, as for ProcessSubFolder
  std::string arcPath;
  std::string folderName;  // for the titles
  std::string subFolderName;
  bool writesUnnamedRoads = false;
  geodesy::DatumShift datumShift;  // the run's
};

// Converts a sub-folder without a side effect: no file is created or
// written, no diagnostic reported, no channel registered. Call on a thread
// inside a textio::WorkerThreadScope. Gives up (not ready) as soon as
// `stop` is set, the laid-out segments pass `room` and it cannot grow, or
// one of them passes track::MaxSegmentWrite (it goes in pieces, in the
// order). The segments go to `buffer`, which keeps its capacity for a later
// sub-folder (reserved for the room, and again each time it grows: only
// what is written into it takes memory).
PreparedSubFolder PrepareSubFolder(const SubFolderWork& work, SegmentRoom& room,
                                   const std::atomic<bool>& stop,
                                   std::string buffer);

// Writes a ready sub-folder's arcs through the run's track files, in order,
// as ProcessSubFolder would have; the run's context holds the sub-folder's
// list line. Acts on an interrupt before each arc.
void CommitSubFolder(RunState& run, const PreparedSubFolder& prepared);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_SUB_FOLDER_H_
