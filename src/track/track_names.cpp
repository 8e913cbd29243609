#include "track/track_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "textio/record_layout.h"

namespace track {

textio::TextField ComposeTrackFileName(std::string_view roadName) {
  std::string_view stem =
      textio::UpToFirstBlank(roadName.substr(0, TrackFileNameLength));
  textio::TextField name(TrackFileNameLength, stem);
  textio::AssignText(name.span().subspan(stem.size()), ".trk");
  return name;
}

textio::TextField ComposeArcTitle(std::string_view roadName,
                                  std::string_view folderName,
                                  std::string_view subFolderName,
                                  std::int32_t roadNumber) {
  static constexpr textio::LayoutItem SuffixLayout[] = {
      textio::Literal(trackformat::RoadNumberMark),
      textio::IntegerColumns(trackformat::RoadNumberDigits,
                             trackformat::RoadNumberDigits)};
  constexpr std::size_t Digits =
      static_cast<std::size_t>(trackformat::RoadNumberDigits);
  constexpr std::int32_t MostDigits = 99999999;
  static_assert(Digits == 8);
  char suffix[trackformat::RoadNumberMark.size() + Digits];
  if (roadNumber >= 0 && roadNumber <= MostDigits) {
    // A number that fits, as nearly all do: its digits go straight to their
    // places, as the layout would put them. The layout writes the others'
    // asterisks and reports them.
    std::memcpy(suffix, trackformat::RoadNumberMark.data(),
                trackformat::RoadNumberMark.size());
    auto n = static_cast<std::uint32_t>(roadNumber);
    for (std::size_t i = sizeof suffix; i > trackformat::RoadNumberMark.size();
         n /= 10) {
      suffix[--i] = static_cast<char>('0' + n % 10);
    }
  } else {
    const textio::LayoutValue number[] = {roadNumber};
    textio::WriteIntoText(suffix, SuffixLayout, number);
  }

  // The parts one after another, cut at the title's length, blanks after.
  textio::TextField title(ArcTitleLength);
  std::size_t at = 0;
  for (std::string_view part :
       {textio::UpToFirstBlank(roadName.substr(0, ArcTitleLength)), folderName,
        subFolderName, std::string_view(suffix, sizeof suffix)}) {
    const std::size_t n = std::min(part.size(), ArcTitleLength - at);
    if (n > 0) std::memcpy(title.data() + at, part.data(), n);
    at += n;
  }
  return title;
}

}  // namespace track
