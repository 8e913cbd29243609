// One sub-folder's data set in the run's order: its attribute file, then
// every arc of its arc file, each handed to its track file as soon as it is
// laid out (ProcessSubFolder); or a sub-folder converted ahead of the order
// on a worker thread (PrepareSubFolder, prepared_sub_folder.h), its kept
// arcs written in the order (CommitSubFolder). The same bytes either way;
// the conversion loop itself is ConvertArcs (convert_arcs.h). RunState is
// what the whole run keeps.
#ifndef ROAD2TRK_DRIVER_SUB_FOLDER_H_
#define ROAD2TRK_DRIVER_SUB_FOLDER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/batch_context.h"
#include "driver/prepared_sub_folder.h"
#include "driver/resume_plan.h"
#include "driver/road_attributes.h"
#include "driver/run_log_book.h"
#include "track/track_file.h"

namespace driver {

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
  // What the run log is to say of the data sets.
  RunLogBook log;
  // With --resume: what becomes of each data set the walk meets.
  ResumePlan resume;
};

// One data set in the run's order: reads the attribute file, then every arc
// of the arc file (WriteArcs). The paths are in the list files' own form
// (backslash separators). Road files are opened for reading only, never
// created: a missing one ends the run with 29, as every other failure ends
// it. With `resumeFrom` (--resume), arcs 1 to resumeFrom were converted by
// an earlier run: they are read, not converted.
void ProcessSubFolder(RunState& run, std::string_view attributePath,
                      std::string_view arcPath, std::uint64_t resumeFrom = 0);

// A data set the run log holds complete (--resume): only its attribute
// file is read, for the selector its name records leave to the run.
void SkipSubFolder(RunState& run, std::string_view attributePath);

// Writes a ready sub-folder's arcs through the run's track files, in order,
// as ProcessSubFolder would have; the run's context holds the sub-folder's
// list line. Acts on an interrupt before each arc.
void CommitSubFolder(RunState& run, const PreparedSubFolder& prepared);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_SUB_FOLDER_H_
