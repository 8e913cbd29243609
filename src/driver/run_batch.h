// The batch walk: the start-up dialogue, the folder list dir1.txt, every
// listed folder's sub-folder list dir2.txt, and for every sub-folder its road
// attribute and arc files.
#ifndef ROAD2TRK_DRIVER_RUN_BATCH_H_
#define ROAD2TRK_DRIVER_RUN_BATCH_H_

#include <string>
#include <string_view>

#include "driver/batch_context.h"
#include "driver/road_attributes.h"
#include "track/track_file.h"

namespace driver {

// Channels of the run's files.
inline constexpr int FolderListUnit = 10;
inline constexpr int SubFolderListUnit = 11;
inline constexpr int RoadFileUnit = 20;

inline constexpr int MaxFolders = 1000;
inline constexpr int MaxSubFolders = 10000;
// Width of a composed path; a longer one is cut.
inline constexpr std::size_t PathLength = 160;

// The whole run: returns when the folder list is exhausted (or after its
// 1000th line). Failures end the run through the diagnostics module.
void RunBatch();

// What lives for the whole run.
struct RunState {
  BatchContext context;
  RoadAttributes attributes;
  track::TrackFile track;
};

// One data set: reads the attribute file, then every arc of the arc file.
// The paths are in the list files' own form (backslash separators).
void ProcessSubFolder(RunState& run, std::string_view attributePath,
                      std::string_view arcPath);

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
