// What -o names, and the map folder trkexport writes for a web map too large
// for one page (map/html_map.h).
//
// -o names a map folder when the format is html (asked with --to html, or
// not asked at all) and the name ends in a path separator, has no extension,
// or is a folder trkexport made (its index.html carries MapFolderMark). A
// map folder is written under a name of its own beside its place and renamed
// into it at the end, replacing the folder trkexport made before; any other
// folder or file of that name is refused before anything is read.
#ifndef ROAD2TRK_EXPORT_MAP_FOLDER_H_
#define ROAD2TRK_EXPORT_MAP_FOLDER_H_

#include <optional>
#include <string>
#include <string_view>

#include "export/run_export.h"
#include "map/map_parts.h"
#include "platform/platform.h"

namespace trkexport {

// The format an output name's extension names (.gpx, .geojson or .json,
// .svg, .html, .gpkg, .kml, in any letter case); nothing for another
// extension or none.
std::optional<Format> FormatOfName(std::string_view name);

// How -o is written.
struct OutputChoice {
  std::optional<Format> format;  // none: the name gives no format
  bool folder = false;           // a map folder
  // Why the name cannot be written, as trkexport says it (a usage error).
  std::optional<std::string> refusal;
};
// The choice for the output name `name` with the format `asked` (--to, if
// given), where `kind` is what the name is now and `madeByTrkexport` tells
// a folder holding trkexport's index.html.
OutputChoice ChooseOutput(std::string_view name, std::optional<Format> asked,
                          platform::PathKind kind, bool madeByTrkexport);

// True when the folder `name` holds an index.html that trkexport wrote for
// a map folder.
bool IsMapFolder(std::string_view name);

// The data parts' files of a map folder being written: parts/ in `folder`,
// made at the first file. The first failure is kept.
class MapFolderFiles final : public maps::PartFiles {
 public:
  explicit MapFolderFiles(std::string folder) : folder_(std::move(folder)) {}
  bool Write(std::string_view name, std::string_view text) override;
  // The file that failed and why; None when none did.
  const std::string& FailedName() const { return failedName_; }
  platform::SystemError Failure() const { return failure_; }

 private:
  std::string folder_;
  bool made_ = false;
  std::string failedName_;
  platform::SystemError failure_;
};

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_MAP_FOLDER_H_
