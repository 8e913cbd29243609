// Naming the output of one arc: the track file's name and the segment's
// title, both made from the road's name.
#ifndef ROAD2TRK_TRACK_TRACK_NAMES_H_
#define ROAD2TRK_TRACK_TRACK_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/text_field.h"
#include "trackformat/track_format.h"

namespace track {

inline constexpr std::size_t TrackFileNameLength = 120;
inline constexpr std::size_t ArcTitleLength = trackformat::TitleBytes;

// The 120-byte track file name: the name up to its first blank (all 120
// bytes when it holds none), then ".trk", cut to the places left, then
// blanks. The file is the field without its trailing blanks.
textio::TextField ComposeTrackFileName(std::string_view roadName);

// The 80-byte segment title: the first 80 bytes of the name up to their first
// blank (all 80 when they hold none), the folder name, the sub-folder name,
// "_" and the road number as 8 digits, then blanks; the whole cut to 80
// bytes when it is longer. A road number below 0 or above 99999999 gives
// eight asterisks and the error-level diagnostic 63 on unit -5.
textio::TextField ComposeArcTitle(std::string_view roadName,
                                  std::string_view folderName,
                                  std::string_view subFolderName,
                                  std::int32_t roadNumber);

}  // namespace track

#endif  // ROAD2TRK_TRACK_TRACK_NAMES_H_
