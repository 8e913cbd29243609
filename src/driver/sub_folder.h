// One sub-folder's data set: its attribute file, then every arc of its arc
// file into the track files. Done in the run's order (ProcessSubFolder), or
// in two steps: converted ahead of the order on a worker thread
// (PrepareSubFolder), then written in the order (CommitSubFolder).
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
#include "geodesy/plane_to_geographic.h"
#include "track/track_file.h"

namespace driver {

inline constexpr int RoadFileUnit = 20;

// What lives for the whole run.
struct RunState {
  // `trackFiles`: track files held open at most.
  explicit RunState(std::size_t trackFiles) : track(trackFiles) {}

  BatchContext context;
  RoadAttributes attributes;
  track::TrackFile track;
};

// One data set in the run's order: reads the attribute file, then every arc
// of the arc file. The paths are in the list files' own form (backslash
// separators). Road files are opened for reading only, never created: a
// missing one ends the run with 29, as every other failure ends it.
void ProcessSubFolder(RunState& run, std::string_view attributePath,
                      std::string_view arcPath);

// One arc in the run's order: looks its road up, then reads, converts and
// writes its vertices (track::OutputArc).
void OutputRoadArc(const RoadArc& arc, const BatchContext& context,
                   const RoadNameTable& table,
                   const geodesy::ZoneConverter& converter, ArcFile& arcs,
                   track::TrackFile& track);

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
  // The files read, as the system's paths (NativeInputPath): the run's
  // order decides which entries exist, so it must find the same ones.
  std::string attributeFile;
  std::string arcFile;
  RoadNameTable table;
  // The track file of each entry whose road has a written arc, by entry
  // (ComposeTrackFileName's name without its trailing blanks; empty for the
  // others: a composed name is never empty).
  std::vector<std::string> trackFileNames;
  // The written arcs, in order: the entry of the road's name, and where the
  // arc's segment (its title lines and vertex lines) ends in `segments`.
  struct Arc {
    std::size_t entry;
    std::size_t segmentEnd;
  };
  std::vector<Arc> arcs;
  std::string segments;
};

// What a worker needs to convert a sub-folder.
struct SubFolderWork {
  std::string attributePath;  // list form, as for ProcessSubFolder
  std::string arcPath;
  std::string folderName;  // for the titles
  std::string subFolderName;
  bool writesUnnamedRoads = false;
};

// Converts a sub-folder without a side effect: no file is created or
// written, no diagnostic reported, no channel registered. Call on a thread
// inside a textio::WorkerThreadScope. Gives up (not ready) as soon as
// `stop` is set, or the laid-out segments pass `maxSegmentBytes`. The
// segments go to `buffer`, which keeps its capacity for a later sub-folder
// (reserved once for the most a sub-folder may hold: only what is written
// into it takes memory).
PreparedSubFolder PrepareSubFolder(const SubFolderWork& work,
                                   std::size_t maxSegmentBytes,
                                   const std::atomic<bool>& stop,
                                   std::string buffer);

// Writes a ready sub-folder's arcs through the run's track files, in order,
// as ProcessSubFolder would have; the run's context holds the sub-folder's
// list line. Acts on an interrupt before each arc.
void CommitSubFolder(RunState& run, const PreparedSubFolder& prepared);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_SUB_FOLDER_H_
