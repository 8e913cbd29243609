#include "track/track_names.h"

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
  char suffix[trackformat::RoadNumberMark.size() +
              static_cast<std::size_t>(trackformat::RoadNumberDigits)];
  const textio::LayoutValue number[] = {roadNumber};
  textio::WriteIntoText(suffix, SuffixLayout, number);

  std::string title(textio::UpToFirstBlank(roadName.substr(0, ArcTitleLength)));
  title += folderName;
  title += subFolderName;
  title.append(suffix, sizeof suffix);
  return textio::TextField(ArcTitleLength, title);
}

}  // namespace track
