#include "export/track_inputs.h"

#include <algorithm>

#include "export/export_errors.h"
#include "export/road_name.h"
#include "messages/trkexport_text.h"
#include "platform/platform.h"

namespace trkexport {
namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
bool EndsInSeparator(std::string_view p) {
  return !p.empty() && (p.back() == '\\' || p.back() == '/');
}
#else
constexpr char Separator = '/';
bool EndsInSeparator(std::string_view p) {
  return !p.empty() && p.back() == '/';
}
#endif

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!EndsInSeparator(path)) path += Separator;
  path += name;
  return path;
}

std::optional<InputFailure> CollectTrackInputs(
    const std::vector<std::string>& paths, std::vector<TrackInput>& inputs) {
  for (const std::string& path : paths) {
    platform::SystemError error;
    platform::PathKind kind = platform::KindOfPath(path, error);
    if (kind == platform::PathKind::Missing) {
      return InputFailure{path, SystemWords(error)};
    }
    if (kind != platform::PathKind::Folder) {
      inputs.push_back({path, RoadNameOfFile(path)});
      continue;
    }
    std::vector<std::string> names;
    if (platform::SystemError refused = platform::ListFolderFiles(path, names);
        refused != platform::SystemError::None) {
      return InputFailure{path,
                          messages::Line(messages::ExportText::CannotListFolder,
                                         {SystemWords(refused)})};
    }
    names.erase(std::remove_if(
                    names.begin(), names.end(),
                    [](const std::string& n) { return !HasTrackExtension(n); }),
                names.end());
    if (names.empty())
      return InputFailure{path,
                          messages::Line(messages::ExportText::NoTrackFiles)};
    // A run writing into the folder holds its lock file: read all the same.
    if (platform::FolderLockHeld(JoinPath(path, platform::FolderLockName))) {
      ReportFileError(path, 0,
                      messages::Line(messages::ExportText::RunWriting));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      inputs.push_back({JoinPath(path, n), RoadNameOfFile(n)});
    }
  }
  return std::nullopt;
}

}  // namespace trkexport
