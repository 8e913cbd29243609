// The batch walk: the start-up dialogue, the folder list dir1.txt, every
// listed folder's sub-folder list dir2.txt, and for every sub-folder its road
// attribute and arc files.
#ifndef ROAD2TRK_DRIVER_RUN_BATCH_H_
#define ROAD2TRK_DRIVER_RUN_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/conversion_pipeline.h"
#include "driver/sub_folder.h"
#include "geodesy/vertex_conversion.h"
#include "track/track_file.h"

namespace driver {

// Channels of the run's files.
inline constexpr int FolderListUnit = 10;
inline constexpr int SubFolderListUnit = 11;

inline constexpr int MaxFolders = 1000;
inline constexpr int MaxSubFolders = 10000;
// Width of a composed path; a longer one is cut.
inline constexpr std::size_t PathLength = 160;

// The bytes a run's buffers hold at most: the segments of the sub-folders
// converted ahead (SegmentBudget) and the track files' gathered segments
// (track::GatherBudget, and one segment on its way out).
inline constexpr std::size_t HeldBytesBound =
    SegmentBudget + track::GatherBudget + track::MaxSegmentWrite + SegmentSlack;

// How a run is set up beyond its data (the command line's options).
struct RunSettings {
  // Threads that convert sub-folders; 0: ConfiguredThreads().
  int threads = 0;
  // How vertices of Tokyo-datum sub-folders are moved to WGS 84: not at all
  // (the default), by the three-parameter shift, or by the mesh grid read
  // from `datumGridFile` (a name the system takes as it is, absolute once
  // the run's folder is entered).
  geodesy::DatumShiftMethod datumShift = geodesy::DatumShiftMethod::None;
  std::string datumGridFile;
  // The shift was chosen on the command line, "none" included: the run then
  // says nothing of Tokyo-datum sub-folders left unshifted.
  bool datumShiftStated = false;
  // The start-up answer given beforehand (1: write unnamed roads, 0: not);
  // none: asked on the console.
  std::optional<std::int32_t> answer;
  // The folder the track files go into, a full path ending in its separator
  // (platform::FullFolderName); empty: the run's working folder.
  std::string outputFolder;
  // --resume: only what the folder's run log does not hold as converted is
  // converted (driver/resume_plan.h); the answer, when not given, is the
  // most recent run's.
  bool resume = false;
};

// What a run that ended normally did, for the lines it ends with
// (app/road2trk/run_report.h).
struct RunReport {
  // Sub-folders converted (one listed twice counts twice), and those of
  // them on the Tokyo datum (Bessel 1841) whose vertices were not shifted.
  std::uint64_t dataSets = 0;
  std::uint64_t unshiftedTokyoDataSets = 0;
  // With the grid shift: vertices of written arcs that no cell of the grid
  // held, which got the three-parameter shift instead.
  std::uint64_t verticesOutsideGrid = 0;
  track::TrackCounts written;
  // The most the segment buffers of the sub-folders converted ahead and the
  // gathered buffers of the track files held, each at its own peak, summed
  // (HeldBytesBound at most).
  std::size_t peakHeldBytes = 0;
  // What the run log says of data sets converted before and of datum
  // shifts mixed (RunLogBook::ClosingNotes).
  std::vector<std::string> runLogNotes;
  // From the answer to the last track file closed.
  double seconds = 0;
};

// The whole run, in the working folder: asks the start-up question (unless
// the settings answer it) and returns when the folder list is exhausted (or
// after its 1000th line), every file closed, with what it did. Failures end
// the run through the diagnostics module.
//
// With more than one thread (ConfiguredThreads), worker threads convert the
// sub-folders of the current sub-folder list ahead of the run, the list read
// ahead as far as the window allows, while this thread echoes and writes
// them strictly in the list's order: the result is the same, byte for byte,
// as with one thread. A sub-folder that a worker could not convert without a
// side effect is processed here in its turn, as with one thread; a list
// line that cannot be read is reported in its turn. Lists and files are
// opened in the same order as with one thread.
//
// With `resume`, before anything is asked, read or written, a run that may
// not resume ends with one line and status 3 (textio::UsageErrorStatus):
//   road2trk: --resume: this folder was converted with --unnamed write,
//   not --unnamed skip (see road2trk --help)
//   road2trk: --resume: 2 data sets have changed since they were converted
//   into this folder (first: kanto\sub01); convert them into a new folder
//   (see road2trk --help)
//   road2trk: --resume: /data/tracks holds track files but no run log;
//   nothing can be resumed (see road2trk --help)
//   road2trk: --resume: the last run in /data/tracks ended on a refused
//   write; convert into a new folder (see road2trk --help)
// (each on one line); a folder that holds neither a log nor track files
// gets `road2trk: nothing to resume in DIR; converting everything` and the
// run goes on; one whose log holds every data set complete gets
// `road2trk: all N data sets had been converted into this folder before;
// nothing to do` and the run ends with status 0.
RunReport RunBatch(const RunSettings& settings = {});

// Path composition, in the list files' form; each result is the 160-byte
// field without its trailing blanks.
// folder + "\\" + "\\" + "dir2.txt"
std::string ComposeSubFolderListPath(std::string_view folderName);
// folder + "\" + sub-folder + "\road\road.atr" (or "\road\roadntwk.arc")
std::string ComposeAttributePath(std::string_view folderName,
                                 std::string_view subFolderName);
std::string ComposeArcPath(std::string_view folderName,
                           std::string_view subFolderName);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_RUN_BATCH_H_
