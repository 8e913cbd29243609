// The track files an export reads, from the paths on its command line.
#ifndef ROAD2TRK_EXPORT_TRACK_INPUTS_H_
#define ROAD2TRK_EXPORT_TRACK_INPUTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trkexport {

struct TrackInput {
  std::string path;  // as the platform module opens it
  std::string name;  // the road's name, UTF-8 (RoadNameOfFile)
  // With --bbox: for each segment of the file, whether the export leaves it
  // out (track_filter.h).
  bool filtered = false;
  std::vector<bool> leftOut = {};
};

// Why a path gives no track file.
struct InputFailure {
  std::string path;
  std::string message;
};

// Each path is a file (taken whatever its name) or a folder (its regular
// files whose names end in ".trk", in the byte order of their names; none
// is an error; a folder a run of road2trk is writing into is read with one
// warning line). Inputs come in the order of the paths.
[[nodiscard]] std::optional<InputFailure> CollectTrackInputs(
    const std::vector<std::string>& paths, std::vector<TrackInput>& inputs);

// `folder` and a name in it, with the system's separator.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_TRACK_INPUTS_H_
