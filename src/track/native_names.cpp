#include "track/native_names.h"

#include <optional>
#include <utility>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "track/track_unit.h"

namespace track {

std::string_view NativeNames::Of(std::string_view fileName,
                                 textio::NameSource nameSource) {
  if (folder_.empty() && platform::cp932::IsAscii(fileName)) return fileName;
  auto known = names_.find(fileName);
  if (known != names_.end()) return known->second;
  std::optional<std::string> native = platform::NativeTrackFileName(fileName);
  if (!native) {
    const std::string shown = folder_ + std::string(fileName);
    textio::FailRun(
        textio::FileNameError,
        textio::DiagnosticPlace{TrackUnit, shown, true, 0, {}, nameSource});
  }
  return names_.emplace(fileName, folder_ + *native).first->second;
}

void NativeNames::SetFolder(std::string folder) {
  names_.clear();
  folder_ = std::move(folder);
}

}  // namespace track
