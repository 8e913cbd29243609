#include "track/native_names.h"

#include <optional>
#include <utility>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "track/track_file.h"

namespace track {

std::string_view NativeNames::Of(std::string_view fileName,
                                 textio::NameSource nameSource) {
  if (platform::cp932::IsAscii(fileName)) return fileName;
  auto known = names_.find(fileName);
  if (known != names_.end()) return known->second;
  std::optional<std::string> native = platform::NativeTrackFileName(fileName);
  if (!native) {
    textio::FailRun(
        textio::FileNameError,
        textio::DiagnosticPlace{TrackUnit, fileName, true, 0, {}, nameSource});
  }
  return names_.emplace(fileName, std::move(*native)).first->second;
}

}  // namespace track
