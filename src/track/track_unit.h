// The unit number the track files are written on, as the diagnostics name
// it: the track files (track_file.h), the output folder's journal
// (output_folder.h) and the names that cannot be made (native_names.h).
#ifndef ROAD2TRK_TRACK_TRACK_UNIT_H_
#define ROAD2TRK_TRACK_TRACK_UNIT_H_

namespace track {

inline constexpr int TrackUnit = 30;

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_UNIT_H_
