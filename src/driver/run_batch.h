// The batch walk: the start-up dialogue, the folder list dir1.txt, every
// listed folder's sub-folder list dir2.txt, and for every sub-folder its road
// attribute and arc files.
#ifndef ROAD2TRK_DRIVER_RUN_BATCH_H_
#define ROAD2TRK_DRIVER_RUN_BATCH_H_

#include <string>
#include <string_view>

#include "driver/sub_folder.h"
#include "geodesy/datum_grid.h"

namespace driver {

// Channels of the run's files.
inline constexpr int FolderListUnit = 10;
inline constexpr int SubFolderListUnit = 11;

inline constexpr int MaxFolders = 1000;
inline constexpr int MaxSubFolders = 10000;
// Width of a composed path; a longer one is cut.
inline constexpr std::size_t PathLength = 160;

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
};

// The whole run, in the working folder: returns when the folder list is
// exhausted (or after its 1000th line). Failures end the run through the
// diagnostics module. With the grid shift, a run that returns ends its
// standard error with
//   road2trk: 12 vertices lie outside the grid and got the three-parameter
//   shift
// when vertices of written arcs lay in no cell of the grid.
//
// With more than one thread (ConfiguredThreads), worker threads convert the
// sub-folders of the current sub-folder list ahead of the run, the list read
// ahead as far as the window allows, while this thread echoes and writes
// them strictly in the list's order: the result is the same, byte for byte,
// as with one thread. A sub-folder that a worker could not convert without a
// side effect is processed here in its turn, as with one thread; a list
// line that cannot be read is reported in its turn. Lists and files are
// opened in the same order as with one thread.
void RunBatch(const RunSettings& settings = {});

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
